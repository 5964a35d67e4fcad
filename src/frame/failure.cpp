#include "frame/failure.hpp"

#include <cstdio>
#include <cstdlib>

#include "frame/portable.hpp"
#include "frame/ref.hpp"

namespace ks {
namespace {

const char kGenericFailure[] = "internal failure without a message";

// Created with the module, before any call can fail, and kept for the life of the process.
PyObject* internal_failure_class = nullptr;

}  // namespace

bool create_internal_failure_class() {
    if (internal_failure_class != nullptr) return true;
    internal_failure_class = PyErr_NewExceptionWithDoc(
        "kestrum_speedups.InternalFailure", "A broken invariant inside kestrum_speedups itself.",
        PyExc_BaseException, nullptr);
    return internal_failure_class != nullptr;
}

// GCOVR_EXCL_START: the process ends here before it can write its coverage counts
KS_COLD void abort_at_boundary() {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
}
// GCOVR_EXCL_STOP

KS_COLD PyObject* internal_failure(const char* message) {
    // GCOVR_EXCL_BR_START: the class exists before any call; an abort writes no counts
    if (internal_failure_class == nullptr) abort_at_boundary();
    // GCOVR_EXCL_BR_STOP
    Ref text(PyUnicode_FromString(*message != '\0' ? message : kGenericFailure));
    if (!text) abort_at_boundary();  // GCOVR_EXCL_BR_LINE: an abort writes no counts
    PyErr_SetObject(internal_failure_class, text.get());
    return nullptr;
}

KS_COLD PyObject* api_call_failed() {
    PyErr_Print();
    return internal_failure("Python API call failed");
}

KS_COLD bool forget_pending_error() {
    PyObject* exc = PyErr_GetRaisedException();
    if (PyObject_TypeCheck(exc, reinterpret_cast<PyTypeObject*>(PyExc_Exception))) {
        Py_DECREF(exc);
        return true;
    }
    if (!PyObject_TypeCheck(exc, reinterpret_cast<PyTypeObject*>(internal_failure_class))) {
        // An interrupt or an exit request: dropping it would lose the user's Ctrl-C.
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
