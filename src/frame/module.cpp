// The module entry: refuses a second interpreter, creates the module once per runtime (from
// Py_Initialize to Py_FinalizeEx) and registers the four classes (and their copying).
#include <Python.h>

#include <atomic>
#include <cstdio>

#include "frame/convert.hpp"
#include "frame/copying.hpp"
#include "frame/bind.hpp"
#include "frame/protocol.hpp"
#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/ref.hpp"
#include "frame/types.hpp"

namespace ks {
namespace {

// The interpreter the module belongs to (-1: none yet) and the module, for the runtime that
// made them: forget_runtime drops both when that runtime ends.
std::atomic<int64_t> initialising_interpreter{-1};
std::atomic<PyObject*> the_module{nullptr};
// Serialises the claim and the first creation of the module. CPython's own lock rather than
// std::mutex: it needs no C++ runtime, no static constructor, and no newer C library than
// CPython itself. It is no Python object, so it is kept across runtimes.
std::atomic<PyThread_type_lock> creation{nullptr};
// The thread holding that lock (0: none). The lock is not re-entrant, so a first import that
// starts again on the thread creating the module (from a finaliser the garbage collector runs
// meanwhile, say) is refused rather than left waiting for itself.
std::atomic<unsigned long> creation_owner{0};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "kestrum_speedups",
    "Immutable integer screen geometry: Offset, Size, Region and Spacing.",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// `__all__` of the module: created empty when absent, refused when not a list.
PyObject* all_list(PyObject* module) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
        PyErr_Clear();
        all = PyList_New(0);
        if (all == nullptr || PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            return nullptr;
        }
        return all;
    }
    if (!PyList_Check(all)) {  // GCOVR_EXCL_START: the fresh module's __all__ is only ever ours
        set_cast_error(all, "list");
        Py_DECREF(all);
        return nullptr;
    }  // GCOVR_EXCL_STOP
    return all;
}

KS_COLD void class_creation_failed(const char* name) {
    PyObject* cause = PyErr_GetRaisedException();
    PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing class %s", name);
    PyObject* error = PyErr_GetRaisedException();
    if (PyErr_GivenExceptionMatches(error, PyExc_RuntimeError)) {
        PyException_SetCause(error, cause);
    } else {
        Py_XDECREF(cause);  // the RuntimeError itself could not be made: its MemoryError stands
    }
    PyErr_SetRaisedException(error);
}

bool add_class(PyObject* module, int id) {
    const char* name = class_defs[id]->name;
    PyTypeObject* type = create_type(id);
    if (type == nullptr) {
        class_creation_failed(name);
        return false;
    }
    Ref name_text(PyUnicode_FromString(name));
    if (!name_text) return false;
    Ref all(all_list(module));
    if (!all) return false;
    if (PyList_Append(all.get(), name_text.get()) < 0) {
        PyErr_Clear();
        internal_failure("could not append __name__ to __all__");
        return false;
    }
    return PyObject_SetAttr(module, name_text.get(), reinterpret_cast<PyObject*>(type)) == 0;
}

bool run_module_body(PyObject* module) {
    for (int id = 0; id < kClassCount; ++id) {
        if (!add_class(module, id)) return false;
    }
    return true;
}

KS_COLD PyObject* refuse_subinterpreter() {
    PyErr_SetString(PyExc_ImportError,
                    "kestrum_speedups does not support subinterpreters: it can only be used "
                    "by the interpreter that imported it first");
    return nullptr;
}

// The creation lock, allocated by the first caller. Threads that race here each allocate one;
// the one that loses the exchange frees its own and takes the winner's.
PyThread_type_lock creation_lock() {
    PyThread_type_lock lock = creation.load();
    if (lock != nullptr) return lock;
    PyThread_type_lock fresh = PyThread_allocate_lock();
    if (fresh == nullptr) {
        PyErr_NoMemory();
        return nullptr;
    }
    // GCOVR_EXCL_BR_START: a concurrent first import cannot be arranged from a test
    if (creation.compare_exchange_strong(lock, fresh)) return fresh;
    // GCOVR_EXCL_BR_STOP
    // GCOVR_EXCL_START: only for the loser of that race
    PyThread_free_lock(fresh);
    return lock;
    // GCOVR_EXCL_STOP
}

KS_COLD void refuse_reentry() {
    PyErr_SetString(PyExc_ImportError,
                    "kestrum_speedups is being imported by this thread already: its first "
                    "import cannot start again before it has finished");
}

// Holds the creation lock for a scope once `acquire` succeeds. Another thread may be creating
// the module: it is waited for with the GIL released, so that it can finish.
class CreationHold {
public:
    CreationHold() = default;
    CreationHold(const CreationHold&) = delete;
    CreationHold& operator=(const CreationHold&) = delete;
    ~CreationHold() {
        if (lock_ == nullptr) return;
        creation_owner.store(0);
        PyThread_release_lock(lock_);
    }

    // False with the error set: no lock, or this thread holds it already.
    [[nodiscard]] bool acquire() {
        PyThread_type_lock lock = creation_lock();
        if (lock == nullptr) return false;
        unsigned long me = PyThread_get_thread_ident();
        if (creation_owner.load() == me) {
            refuse_reentry();
            return false;
        }
        // GCOVR_EXCL_BR_START: a concurrent first import cannot be arranged from a test
        if (!PyThread_acquire_lock(lock, NOWAIT_LOCK)) {
            // GCOVR_EXCL_BR_STOP
            // GCOVR_EXCL_START: only while another thread creates the module
            Py_BEGIN_ALLOW_THREADS
            PyThread_acquire_lock(lock, WAIT_LOCK);
            Py_END_ALLOW_THREADS
            // GCOVR_EXCL_STOP
        }
        creation_owner.store(me);
        lock_ = lock;
        return true;
    }

private:
    PyThread_type_lock lock_ = nullptr;
};

// What every call relies on is made here, once, before any call can run: nothing a call does
// writes shared state.
bool prepare_frame() {
    if (!make_index_messages() || !intern_conversion_names()) return false;
    for (const ClassDef* def : class_defs) {
        for (const Signature* const* sig = def->signatures; *sig != nullptr; ++sig) {
            if (!intern_parameter_names(**sig)) return false;
        }
    }
    return true;
}

// Called by CPython at the end of Py_FinalizeEx (Py_AtExit), once the runtime that made the
// module has gone with every object in it: forgets each of them, so that the next runtime's
// import makes them afresh. It may call no Python API; it only drops pointers.
void forget_runtime() {
    for (const ClassDef* def : class_defs) {
        for (const Signature* const* sig = def->signatures; *sig != nullptr; ++sig) {
            forget_parameter_names(**sig);
        }
    }
    forget_index_messages();
    forget_conversion_names();
    forget_types();
    forget_internal_failure_class();
    the_module.store(nullptr);
    initialising_interpreter.store(-1);
}

KS_COLD void refuse_without_exit_function() {
    PyErr_SetString(PyExc_ImportError,
                    "kestrum_speedups cannot be imported: CPython's exit functions (Py_AtExit) "
                    "are all taken, and the module needs one to forget this runtime's objects "
                    "when it ends");
}

// Claims the module for interpreter `id`, under the creation lock; false with ImportError set
// when another interpreter has it. The first claim of a runtime registers forget_runtime with
// Py_AtExit before anything is made, so that what a creation failing halfway leaves is
// forgotten as well; under the lock, so that it is registered once per runtime (CPython keeps
// only 32 such functions) and no thread goes on before it is.
bool claim_module(int64_t id) {
    int64_t owner = initialising_interpreter.load();
    if (owner == -1) {
        if (Py_AtExit(forget_runtime) < 0) {
            refuse_without_exit_function();
            return false;
        }
        initialising_interpreter.store(id);
        return true;
    }
    // Another interpreter's claim is refused by init already; here it can only have been made
    // meanwhile, by a concurrent first import there.
    // GCOVR_EXCL_START: a concurrent first import cannot be arranged from a test
    if (owner != id) {
        refuse_subinterpreter();
        return false;
    }
    // GCOVR_EXCL_STOP
    return true;
}

// A new module with its four classes; runs no Python code of its own.
PyObject* new_module() {
    if (!prepare_frame()) return nullptr;
    Ref module(PyModule_Create2(&module_def, 1013));
    if (!module) {
        ensure_error_set();
        return nullptr;
    }
    if (!run_module_body(module.get())) return nullptr;  // nothing cached: a retry starts over
    return module.release();
}

PyObject* create_module(int64_t id) {
    // Imported before the creation lock is taken: an import runs Python code (finders, loaders,
    // the module's own code), which may import this module again.
    Ref copyreg(PyImport_ImportModule("copyreg"));
    if (!copyreg) return nullptr;
    CreationHold hold;
    if (!hold.acquire() || !claim_module(id)) return nullptr;
    PyObject* existing = the_module.load();  // made meanwhile by another first import
    Ref module(existing != nullptr ? Py_NewRef(existing) : new_module());
    if (!module) return nullptr;
    // Registered with the copyreg found above even when the module existed: an import of
    // copyreg still in progress on this thread may have replaced the one registered before.
    if (!register_copying(copyreg.get())) return nullptr;
    if (existing == nullptr) the_module.store(Py_NewRef(module.get()));
    return module.release();
}

#if PY_VERSION_HEX < 0x030D0000
// CPython 3.12 runs a single-phase init inside an interpreter that checks its extensions (an
// isolated subinterpreter) and refuses the module only when the init has returned. By then the
// init would have claimed the module for that interpreter and made it there, locking every
// other interpreter out. So CPython is asked the same question first, with a definition that
// declares no support for subinterpreters: where it refuses that one, it would refuse this
// module, and its ImportError is raised before anything is claimed or made.
PyModuleDef_Slot refusal_probe_slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};
PyModuleDef refusal_probe_def = {
    PyModuleDef_HEAD_INIT, "kestrum_speedups", nullptr, 0, nullptr,
    refusal_probe_slots,   nullptr,            nullptr, nullptr,
};

// False with CPython's ImportError set when this interpreter would refuse the module.
bool cpython_accepts_module() {
    if (PyInterpreterState_Get() == PyInterpreterState_Main()) return true;
    // A module spec needs only its name here.
    Ref spec(PyModule_New("kestrum_speedups"));
    // GCOVR_EXCL_BR_START: out of memory in a subinterpreter, where _testcapi cannot be loaded
    if (!spec || PyModule_AddStringConstant(spec.get(), "name", "kestrum_speedups") < 0) {
        return false;  // GCOVR_EXCL_LINE
    }
    // GCOVR_EXCL_BR_STOP
    Ref probe(PyModule_FromDefAndSpec(&refusal_probe_def, spec.get()));
    return static_cast<bool>(probe);
}
#else
// From 3.13 CPython checks an interpreter before it runs a single-phase init there.
bool cpython_accepts_module() { return true; }
#endif

PyObject* init() {
    int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id == -1) {  // GCOVR_EXCL_START: the running interpreter always has an id
        ensure_error_set();
        return nullptr;
    }  // GCOVR_EXCL_STOP
    int64_t owner = initialising_interpreter.load();
    if (owner == -1 && !cpython_accepts_module()) return nullptr;
    // Another interpreter's: refused before anything is imported or made here.
    if (owner != -1 && owner != id) return refuse_subinterpreter();
    if (owner == id) {
        if (PyObject* existing = the_module.load()) return Py_NewRef(existing);
    }
    return create_module(id);  // claims the module first
}

}  // namespace

PyTypeObject* type_needed(int id) {
    PyTypeObject* type = nullptr;
    {
        CreationHold hold;
        if (hold.acquire()) type = create_type(id);
    }
    if (type != nullptr) return type;
    PyErr_WriteUnraisable(nullptr);
    char message[96];
    std::snprintf(message, sizeof message, "failed to create type object for `%s`",
                  class_defs[id]->name);
    internal_failure(message);
    return nullptr;
}

}  // namespace ks

PyMODINIT_FUNC PyInit_kestrum_speedups(void) { return ks::init(); }
