// Failure handling shared by every entry point.
//
// Every failure travels by return value, as in a C extension: the failing step sets the Python
// error and returns false, nullptr or -1, each caller passes that on, and the entry point
// returns its slot's error value. A broken invariant of the module's own code is no different:
// `internal_failure` sets InternalFailure with the message and the step returns its error
// value. Message formatting lives in the .cpp, out of the hot path.
#pragma once
#include <Python.h>

namespace ks {

// Raises InternalFailure(message) as the current Python exception (the class is made on first
// need; out of memory, CPython's MemoryError is raised instead); always returns nullptr, so
// that a step can `return internal_failure("...")`.
PyObject* internal_failure(const char* message);

// Forgets the InternalFailure class once the runtime that made it has ended; calls no Python API.
void forget_internal_failure_class();

// A CPython constructor for a result returned NULL: print its error and raise InternalFailure.
PyObject* api_call_failed();

// A failure escaped the boundary itself: there is nothing sane left to do.
[[noreturn]] void abort_at_boundary();

// Drops the pending error of an attempt that a fallback replaces, and says whether the call
// may go on. Only an `Exception` that answers "not this form" is dropped: a MemoryError, a
// RecursionError, and a KeyboardInterrupt, SystemExit or other BaseException raised by Python
// code the module called, stays pending, and false tells the caller to end the call with it.
// An InternalFailure from Python code is reported on stderr and continued as the module's own,
// with the same message (false too).
[[nodiscard]] bool forget_pending_error();
[[nodiscard]] inline bool forget_error() {
    return PyErr_Occurred() == nullptr || forget_pending_error();
}

// What an attempt among fallbacks found: a value, nothing (the next attempt may try; any
// error it raised was dropped), or an error that ends the call (left set).
enum class [[nodiscard]] Found { yes, no, error };

// Found::no after a failed attempt, or Found::error when its error must end the call.
inline Found nothing_found() { return forget_error() ? Found::no : Found::error; }

// TypeError "'<type>' object cannot be cast as '<target>'".
void set_cast_error(PyObject* obj, const char* target);

// If the pending error is exactly TypeError, replace it with
// TypeError("argument '<name>': <message>") keeping the original's __cause__.
void wrap_argument_error(const char* name);

// Sets `type` with a fixed message; used for the module's own messages.
void set_error(PyObject* type, const char* message);

// The pending error, or SystemError when a CPython call failed without setting one.
void ensure_error_set();

}  // namespace ks
