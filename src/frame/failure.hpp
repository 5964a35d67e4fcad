// Failure handling shared by every entry point.
//
// Ordinary failures are Python exceptions: the failing step sets the error and returns false or
// nullptr, and the entry point returns its slot's error value. A broken invariant of the module's
// own code is a C++ `Panic`, thrown only for that and caught at the entry boundary (`guard`), where
// it becomes `InternalFailure`. Message formatting lives in the .cpp, out of the hot path.
#pragma once
#include <Python.h>

#include <string>

namespace ks {

struct Panic {
    std::string message;
};

// The pending Python error must reach the caller as it is: thrown where a fallback would
// otherwise have dropped it, caught at the entry boundary, which returns the slot's error value.
struct ErrorPending {};

// Throws a Panic carrying `message`.
[[noreturn]] void panic(std::string message);

// A CPython constructor for a result returned NULL: print its error and panic.
[[noreturn]] void api_call_failed();

// Raises InternalFailure(message) as the current Python exception.
void raise_internal_failure(const std::string& message) noexcept;

// A failure escaped the boundary itself: there is nothing sane left to do.
[[noreturn]] void abort_at_boundary() noexcept;

// Runs an entry point's body; a Panic becomes InternalFailure and the slot's error value.
template <typename R, typename Body>
inline R guard(R error_value, Body&& body) noexcept {
    try {
        return body();
    } catch (const Panic& failure) {  // GCOVR_EXCL_BR_LINE: the branch to catch (...) below
        raise_internal_failure(failure.message);
        return error_value;
    } catch (const ErrorPending&) {
        return error_value;
    } catch (...) {  // GCOVR_EXCL_START: only a real std::bad_alloc, never from set_nomemory
        abort_at_boundary();
    }  // GCOVR_EXCL_STOP
}

// Drops the pending error (if any) of an attempt that a fallback replaces. Only an `Exception`
// is dropped: a KeyboardInterrupt, SystemExit or other BaseException raised by Python code the
// module called stays pending and ends the call (ErrorPending). An InternalFailure is reported on
// stderr and continued as a Panic with the same message.
void forget_pending_error();
inline void forget_error() {
    if (PyErr_Occurred()) forget_pending_error();
}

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
