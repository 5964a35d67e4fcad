#include "frame/failure.hpp"

#include <cstdio>
#include <cstdlib>

#include "frame/portable.hpp"
#include "frame/ref.hpp"

namespace ks {
namespace {

const char kGenericFailure[] = "internal failure without a message";

// Created on first need and kept for the life of the process.
PyObject* internal_failure_class = nullptr;

PyObject* failure_class() noexcept {
    if (internal_failure_class == nullptr) {
        internal_failure_class = PyErr_NewExceptionWithDoc(
            "kestrum_speedups.InternalFailure",
            "A broken invariant inside kestrum_speedups itself.", PyExc_BaseException, nullptr);
    }
    return internal_failure_class;
}

}  // namespace

KS_COLD void panic(std::string message) { throw Panic{std::move(message)}; }

KS_COLD void api_call_failed() {
    PyErr_Print();
    panic("Python API call failed");
}

// GCOVR_EXCL_START: the process ends here before it can write its coverage counts
KS_COLD void abort_at_boundary() noexcept {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
}
// GCOVR_EXCL_STOP

KS_COLD void raise_internal_failure(const std::string& message) noexcept {
    try {
        PyObject* cls = failure_class();
        if (cls == nullptr) abort_at_boundary();  // GCOVR_EXCL_BR_LINE: an abort writes no counts
        // GCOVR_EXCL_BR_START: besides the choice, only the temporary's cleanup on a throw
        const std::string& text = message.empty() ? std::string(kGenericFailure) : message;
        // GCOVR_EXCL_BR_STOP
        Ref arg(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
        if (!arg) abort_at_boundary();  // GCOVR_EXCL_BR_LINE: an abort writes no counts
        PyErr_SetObject(cls, arg.get());
    } catch (...) {  // GCOVR_EXCL_START: an abort writes no counts
        abort_at_boundary();
    }  // GCOVR_EXCL_STOP
}

KS_COLD void forget_pending_error() {
    PyObject* exc = PyErr_GetRaisedException();
    if (PyObject_TypeCheck(exc, reinterpret_cast<PyTypeObject*>(PyExc_Exception))) {
        Py_DECREF(exc);
        return;
    }
    if (internal_failure_class == nullptr ||
        !PyObject_TypeCheck(exc, reinterpret_cast<PyTypeObject*>(internal_failure_class))) {
        // An interrupt or an exit request: dropping it would lose the user's Ctrl-C.
        PyErr_SetRaisedException(exc);
        throw ErrorPending{};
    }
    // Python code we called raised our InternalFailure: never swallow it.
    std::string message;
    {
        Ref text(PyObject_Str(exc));
        const char* utf8 = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
        if (utf8 != nullptr) message = utf8;
        PyErr_Clear();
    }
    std::fputs("--- kestrum_speedups is continuing an InternalFailure raised by Python code ---\n"
               "Python stack trace below:\n",
               stderr);
    PyErr_SetRaisedException(exc);
    PyErr_PrintEx(0);
    panic(std::move(message));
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
