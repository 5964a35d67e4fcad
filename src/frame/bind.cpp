#include "frame/bind.hpp"

#include <cstdio>
#include <cstring>

#include "frame/portable.hpp"
#include "frame/ref.hpp"

namespace ks {
namespace {

KS_COLD void too_many(const Signature& sig, Py_ssize_t given) {
    // GCOVR_EXCL_BR_START: every member takes a positional argument, so too many is 2 or more
    const char* verb = given == 1 ? "was" : "were";
    // GCOVR_EXCL_BR_STOP
    if (sig.required == sig.positional) {
        PyErr_Format(PyExc_TypeError, "%s takes %d positional arguments but %zd %s given",
                     sig.full_name, sig.positional, given, verb);
    } else {
        PyErr_Format(PyExc_TypeError, "%s takes from %d to %d positional arguments but %zd %s given",
                     sig.full_name, sig.required, sig.positional, given, verb);
    }
}

KS_COLD void multiple_values(const Signature& sig, int index) {
    PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", sig.full_name,
                 sig.names[index]);
}

KS_COLD void unexpected_keyword(const Signature& sig, PyObject* name) {
    Ref text(PyObject_Str(name));
    if (!text) return;
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", sig.full_name,
                 text.get());
}

// Appends `piece` to the text in `buffer` (of `capacity` bytes, always NUL-terminated),
// cutting it short if it does not fit.
void append(char* buffer, size_t capacity, const char* piece) {
    size_t used = std::strlen(buffer);
    std::snprintf(buffer + used, capacity - used, "%s", piece);
}

KS_COLD void missing(const Signature& sig, PyObject* const* slots) {
    int empty[kMaxParams];
    int count = 0;
    for (int i = 0; i < sig.required; ++i) {
        if (slots[i] == nullptr) empty[count++] = i;
    }
    // 'name' for each of at most kMaxParams short names, with the separators between them.
    char list[kMaxParams * 40] = "";
    for (int k = 0; k < count; ++k) {
        if (k > 0) append(list, sizeof list, count == 2 ? " and " : (k == count - 1 ? ", and " : ", "));
        append(list, sizeof list, "'");
        append(list, sizeof list, sig.names[empty[k]]);
        append(list, sizeof list, "'");
    }
    PyErr_Format(PyExc_TypeError, "%s missing %d required positional %s: %s", sig.full_name,
                 count, count == 1 ? "argument" : "arguments", list);
}

constexpr int kNoParameter = -1;

// Index of the parameter called `name`, or kNoParameter. Keyword-only names are looked at
// first. Interned names (every literal keyword at a call site) match by pointer; others by
// content.
int find_parameter(const Signature& sig, PyObject* name) {
    for (int i = sig.positional; i < sig.total; ++i) {
        if (sig.interned[i] == name) return i;
    }
    for (int i = 0; i < sig.positional; ++i) {
        if (sig.interned[i] == name) return i;
    }
    if (!PyUnicode_Check(name)) return kNoParameter;
    for (int i = sig.positional; i < sig.total; ++i) {
        if (PyUnicode_Compare(sig.interned[i], name) == 0) return i;
    }
    for (int i = 0; i < sig.positional; ++i) {
        if (PyUnicode_Compare(sig.interned[i], name) == 0) return i;
    }
    return kNoParameter;
}

KS_NOINLINE int put_keyword_slow(const Signature& sig, PyObject* name, PyObject* value,
                                       PyObject** slots) {
    int index = find_parameter(sig, name);
    if (index == kNoParameter) {
        unexpected_keyword(sig, name);
        return -1;
    }
    if (slots[index] != nullptr) {
        multiple_values(sig, index);
        return -1;
    }
    slots[index] = value;
    return index;
}

// Binds one keyword argument; returns the index of its parameter, or -1 after an error.
inline int put_keyword(const Signature& sig, PyObject* name, PyObject* value, PyObject** slots, int guess) {
    // Keywords mostly come in the order of the signature: the parameter after the previous
    // keyword's is tried first, by pointer (the names are distinct, so a match is the answer).
    // GCOVR_EXCL_BR_START: a name matched at `guess` cannot have filled its slot already
    if (guess < sig.total && sig.interned[guess] == name && slots[guess] == nullptr) [[likely]] {
        // GCOVR_EXCL_BR_STOP
        slots[guess] = value;
        return guess;
    }
    return put_keyword_slow(sig, name, value, slots);
}

bool check_missing(const Signature& sig, Py_ssize_t nargs, PyObject* const* slots) {
    if (nargs >= sig.required) return true;
    for (int i = static_cast<int>(nargs); i < sig.required; ++i) {
        if (slots[i] == nullptr) {
            missing(sig, slots);
            return false;
        }
    }
    return true;
}

bool take_positional(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject** slots) {
    for (int i = 0; i < sig.total; ++i) slots[i] = i < nargs && i < sig.positional ? args[i] : nullptr;
    if (nargs > sig.positional) {
        too_many(sig, nargs);
        return false;
    }
    return true;
}

}  // namespace

bool intern_parameter_names(const Signature& sig) {
    for (int i = 0; i < sig.total; ++i) {
        if (sig.interned[i] == nullptr) sig.interned[i] = PyUnicode_InternFromString(sig.names[i]);
        if (sig.interned[i] == nullptr) return false;
    }
    return true;
}

void forget_parameter_names(const Signature& sig) {
    for (int i = 0; i < sig.total; ++i) sig.interned[i] = nullptr;
}

bool bind_slow(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  PyObject** slots) {
    if (!take_positional(sig, args, nargs, slots)) return false;
    if (kwnames != nullptr) {
        Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
        int index = static_cast<int>(nargs) - 1;
        for (Py_ssize_t k = 0; k < count; ++k) {
            index = put_keyword(sig, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], slots, index + 1);
            if (index < 0) return false;
        }
    }
    return check_missing(sig, nargs, slots);
}

bool bind_tuple(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** slots) {
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    PyObject* const* items = &PyTuple_GET_ITEM(args, 0);
    if (kwargs == nullptr || PyDict_GET_SIZE(kwargs) == 0) {
        // GCOVR_EXCL_BR_START: only the constructors' tp_new call it: nothing required
        if (nargs >= sig.required && nargs <= sig.positional) [[likely]] {
            // GCOVR_EXCL_BR_STOP
            for (int i = 0; i < sig.total; ++i) slots[i] = i < nargs ? items[i] : nullptr;
            return true;
        }
        return bind_slow(sig, items, nargs, nullptr, slots);
    }
    if (!take_positional(sig, items, nargs, slots)) return false;
    Py_ssize_t pos = 0;
    PyObject* name;
    PyObject* value;
    int index = static_cast<int>(nargs) - 1;
    while (PyDict_Next(kwargs, &pos, &name, &value)) {
        index = put_keyword(sig, name, value, slots, index + 1);
        if (index < 0) return false;
    }
    return check_missing(sig, nargs, slots);
}

}  // namespace ks
