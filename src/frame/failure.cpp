#include "frame/failure.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frame/portable.hpp"
#include "frame/ref.hpp"

namespace ks {
namespace {

const char kGenericFailure[] = "internal failure without a message";

// Made on the first internal failure, which most runtimes never meet, and kept for the life
// of the runtime. Threads that race to make it (with the GIL off) each make one; the one that
// loses the exchange drops its own and takes the winner's.
std::atomic<PyObject*> internal_failure_class{nullptr};

// The class, or nullptr with CPython's MemoryError set.
PyObject* internal_failure_type() {
    PyObject* existing = internal_failure_class.load();
    if (existing != nullptr) return existing;
    PyObject* made = PyErr_NewExceptionWithDoc(
        "kestrum_speedups.InternalFailure", "A broken invariant inside kestrum_speedups itself.",
        PyExc_BaseException, nullptr);
    if (made == nullptr) return nullptr;
    // GCOVR_EXCL_BR_START: a concurrent first failure cannot be arranged from a test
    if (internal_failure_class.compare_exchange_strong(existing, made)) return made;
    // GCOVR_EXCL_BR_STOP
    Py_DECREF(made);  // GCOVR_EXCL_LINE: only for the loser of that race
    return existing;  // GCOVR_EXCL_LINE
}

// Whether `exc` is an InternalFailure; none exists before the class is made.
bool is_internal_failure(PyObject* exc) {
    PyObject* type = internal_failure_class.load();
    return type != nullptr && PyObject_TypeCheck(exc, reinterpret_cast<PyTypeObject*>(type));
}

// Answers about an operand are ordinary exceptions. Running out of memory or of stack is not
// one: the interpreter could not evaluate the operand, which says nothing of its form. Neither
// is anything outside `Exception` (an interrupt, an exit request).
bool is_answer_about_operand(PyObject* exc) {
    return PyErr_GivenExceptionMatches(exc, PyExc_Exception) &&
           !PyErr_GivenExceptionMatches(exc, PyExc_MemoryError) &&
           !PyErr_GivenExceptionMatches(exc, PyExc_RecursionError);
}

}  // namespace

// GCOVR_EXCL_START: the process ends here before it can write its coverage counts
KS_COLD void abort_at_boundary() {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
}
// GCOVR_EXCL_STOP

// When the class, its message or its instance cannot be made, memory ran out: that MemoryError
// is raised instead. Only a CPython call that failed without any exception leaves nothing to
// raise.
KS_COLD PyObject* internal_failure(const char* message) {
    PyObject* type = internal_failure_type();
    Ref text(type != nullptr ? PyUnicode_FromString(*message != '\0' ? message : kGenericFailure)
                             : nullptr);
    if (text) PyErr_SetObject(type, text.get());
    // GCOVR_EXCL_BR_START: CPython sets an error whenever it fails; an abort writes no counts
    if (!PyErr_Occurred()) abort_at_boundary();
    // GCOVR_EXCL_BR_STOP
    return nullptr;
}

void forget_internal_failure_class() { internal_failure_class.store(nullptr); }

KS_COLD PyObject* api_call_failed() {
    PyErr_Print();
    return internal_failure("Python API call failed");
}

KS_COLD bool forget_pending_error() {
    PyObject* exc = PyErr_GetRaisedException();
    if (is_answer_about_operand(exc)) {
        Py_DECREF(exc);
        return true;
    }
    if (!is_internal_failure(exc)) {
        // Out of memory, an interrupt or an exit request: dropping it would turn a failure
        // into a wrong answer, or lose the user's Ctrl-C.
        PyErr_SetRaisedException(exc);
        return false;
    }
    // Python code we called raised our InternalFailure: never swallow it. Its text is kept
    // (in `text`) while the exception itself is printed and consumed.
    Ref text(PyObject_Str(exc));
    const char* message = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
    PyErr_Clear();
    std::fputs("--- kestrum_speedups is continuing an InternalFailure raised by Python code ---\n"
               "Python stack trace below:\n",
               stderr);
    PyErr_SetRaisedException(exc);
    PyErr_PrintEx(0);
    internal_failure(message != nullptr ? message : "");
    return false;
}

KS_COLD void set_cast_error(PyObject* obj, const char* target) {
    Ref qualname(PyType_GetQualName(Py_TYPE(obj)));
    if (qualname) {
        PyErr_Format(PyExc_TypeError, "'%U' object cannot be cast as '%s'", qualname.get(), target);
    } else {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError,
                     "'<failed to extract type name>' object cannot be cast as '%s'", target);
    }
}

KS_COLD void wrap_argument_error(const char* name) {
    PyObject* exc = PyErr_GetRaisedException();
    // GCOVR_EXCL_BR_START: callers have always set an error; exc == nullptr is only a guard
    if (exc == nullptr || !Py_IS_TYPE(exc, reinterpret_cast<PyTypeObject*>(PyExc_TypeError))) {
        // GCOVR_EXCL_BR_STOP
        PyErr_SetRaisedException(exc);
        return;
    }
    Ref original(exc);
    PyObject* message = PyUnicode_FromFormat("argument '%s': %S", name, exc);
    if (message == nullptr) return;
    Ref wrapped(PyObject_CallOneArg(PyExc_TypeError, message));
    Py_DECREF(message);
    if (!wrapped) return;
    PyException_SetCause(wrapped.get(), PyException_GetCause(exc));
    PyErr_SetRaisedException(wrapped.release());
}

KS_COLD void set_error(PyObject* type, const char* message) {
    PyErr_SetString(type, message);
}

KS_COLD void ensure_error_set() {
    if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    }
}

}  // namespace ks
