// The module entry: refuses a second interpreter, creates the module once per process and
// registers the four classes (and their copying).
#include <Python.h>

#include <atomic>

#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/ref.hpp"
#include "frame/types.hpp"

namespace ks {
namespace {

std::atomic<int64_t> initialising_interpreter{-1};
std::atomic<PyObject*> the_module{nullptr};
// Serialises the first creation of the module. CPython's own lock rather than std::mutex: it
// needs no C++ runtime, no static constructor, and no newer C library than CPython itself.
std::atomic<PyThread_type_lock> creation{nullptr};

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
    PyException_SetCause(error, cause);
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
        panic("could not append __name__ to __all__");
    }
    return PyObject_SetAttr(module, name_text.get(), reinterpret_cast<PyObject*>(type)) == 0;
}

// --- copying -----------------------------------------------------------------------------------
// copy.copy and copy.deepcopy look a class up in copyreg's dispatch table before anything else,
// so an entry there makes the values copyable without a __reduce__ on the classes, whose
// attributes are fixed. The entry rebuilds a value from its fields: (class, fields). pickle reads
// the same table, but then has to find the class by name and cannot, since the classes report
// builtins as their module: pickling still fails, with an error that names the class.

KS_COLD PyObject* not_a_value(PyObject* obj) {
    PyErr_Format(PyExc_TypeError, "cannot reduce '%.200s' object", Py_TYPE(obj)->tp_name);
    return nullptr;
}

PyObject* reduce_value(PyObject*, PyObject* obj) noexcept {
    return guard<PyObject*>(nullptr, [&]() -> PyObject* {
        int id = class_id_of(obj);
        if (id < 0) return not_a_value(obj);
        // The stored fields, whatever __getitem__ says now: the copy is the same value.
        int32_t f[4];
        PyTypeObject* type = Py_TYPE(obj);
        if (copy_fields(obj, id, f) == 2) return Py_BuildValue("(O(ii))", type, f[0], f[1]);
        return Py_BuildValue("(O(iiii))", type, f[0], f[1], f[2], f[3]);
    });
}

PyMethodDef reduce_def = {"reduce_value", reduce_value, METH_O,
                          "The class and the fields that rebuild a geometry value (for copy)."};

bool register_copying() {
    Ref copyreg(PyImport_ImportModule("copyreg"));
    if (!copyreg) return false;
    Ref reducer(PyCFunction_NewEx(&reduce_def, nullptr, nullptr));
    if (!reducer) return false;
    for (int id = 0; id < kClassCount; ++id) {
        auto* type = reinterpret_cast<PyObject*>(class_types[id]);
        Ref done(PyObject_CallMethod(copyreg.get(), "pickle", "OO", type, reducer.get()));
        if (!done) return false;
    }
    return true;
}

bool run_module_body(PyObject* module) {
    for (int id = 0; id < kClassCount; ++id) {
        if (!add_class(module, id)) return false;
    }
    return register_copying();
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

// Holds the creation lock for a scope. Another thread may be creating the module: it is waited
// for with the GIL released, so that it can finish.
class CreationHold {
public:
    explicit CreationHold(PyThread_type_lock lock) : lock_(lock) {
        // GCOVR_EXCL_BR_START: a concurrent first import cannot be arranged from a test
        if (PyThread_acquire_lock(lock_, NOWAIT_LOCK)) return;
        // GCOVR_EXCL_BR_STOP
        // GCOVR_EXCL_START: only while another thread creates the module
        Py_BEGIN_ALLOW_THREADS
        PyThread_acquire_lock(lock_, WAIT_LOCK);
        Py_END_ALLOW_THREADS
        // GCOVR_EXCL_STOP
    }
    ~CreationHold() { PyThread_release_lock(lock_); }
    CreationHold(const CreationHold&) = delete;
    CreationHold& operator=(const CreationHold&) = delete;

private:
    PyThread_type_lock lock_;
};

PyObject* create_module() {
    PyThread_type_lock lock = creation_lock();
    if (lock == nullptr) return nullptr;
    CreationHold hold(lock);
    // GCOVR_EXCL_BR_START: made meanwhile only by a concurrent first import
    if (PyObject* existing = the_module.load()) return Py_NewRef(existing);
    // GCOVR_EXCL_BR_STOP

    Ref module(PyModule_Create2(&module_def, 1013));
    if (!module) {
        ensure_error_set();
        return nullptr;
    }
    if (!run_module_body(module.get())) return nullptr;  // nothing cached: a retry starts over
    the_module.store(Py_NewRef(module.get()));
    return module.release();
}

PyObject* init() {
    int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id == -1) {  // GCOVR_EXCL_START: the running interpreter always has an id
        ensure_error_set();
        return nullptr;
    }  // GCOVR_EXCL_STOP
    int64_t expected = -1;
    if (!initialising_interpreter.compare_exchange_strong(expected, id) && expected != id) {
        return refuse_subinterpreter();
    }
    if (PyObject* existing = the_module.load()) return Py_NewRef(existing);
    return create_module();
}

}  // namespace
}  // namespace ks

PyMODINIT_FUNC PyInit_kestrum_speedups(void) {
    return ks::guard<PyObject*>(nullptr, [] { return ks::init(); });
}
