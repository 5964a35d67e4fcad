// Binding of positional and keyword arguments against a member's parameter description.
//
// A `Signature` is made from a member's declaration: the positional names, how many of them are
// required, and the keyword-only names. Binding fills one slot per parameter with a borrowed
// argument or nullptr. The common call (positional arguments only, a valid count) is a copy.
#pragma once
#include <Python.h>

#include <utility>

namespace ks {

inline constexpr int kMaxParams = 5;

// Declared with each member (frame/declare.hpp), so a constant.
struct Signature {
    const char* full_name;  // "Offset.clamp()": the start of every binding message
    int positional;         // parameters that may be passed by position
    int required;           // leading positional parameters without a default
    int total;              // positional followed by keyword-only
    const char* names[kMaxParams];
    // The names as interned strs, made with the module (intern_parameter_names) so that no call
    // writes them: keyword names at call sites are interned too and match by pointer.
    PyObject** interned;
};

// Makes `sig.interned`; called for every description while the module is created. False, with
// MemoryError set, when a name could not be made (what was made is kept for the next attempt).
bool intern_parameter_names(const Signature& sig);

// Forgets `sig.interned` once the runtime that made the names has ended; calls no Python API.
void forget_parameter_names(const Signature& sig);

// The slow path: keywords, too many or too few arguments. Reports binding errors.
bool bind_slow(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  PyObject** slots);

// Binding for a member that reads N parameters (N known at compile time, at least sig.total).
// `slots` starts as the argument array: a call with all N given by position binds to it
// directly, with no copy. Other positional calls copy into `storage` (unrolled), and the rest
// go through bind_slow; then `slots` points at `storage`. False: a binding error was
// reported.
template <int N>
inline bool bind_vector(const Signature& sig, PyObject* const*& slots, Py_ssize_t nargs, PyObject* kwnames,
                  PyObject** storage) {
    if (nargs == N && kwnames == nullptr && sig.positional == N) [[likely]] return true;
    PyObject* const* args = slots;
    slots = storage;
    if (kwnames == nullptr && nargs >= sig.required && nargs <= sig.positional) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            // GCOVR_EXCL_BR_START: for each I below sig.required the test is always true
            ((storage[I] = static_cast<Py_ssize_t>(I) < nargs ? args[I] : nullptr), ...);
            // GCOVR_EXCL_BR_STOP
        }(std::make_index_sequence<size_t{N}>{});
        return true;
    }
    return bind_slow(sig, args, nargs, kwnames, storage);
}

// tp_new form: an argument tuple and an optional keyword dict, bound by the same rules into
// sig.total slots.
bool bind_tuple(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** slots);

}  // namespace ks
