// The protocol slots every class shares: indexing and the derived sequence slot, length,
// truth, hash and comparison.
#pragma once
#include <Python.h>

#include <cstring>
#include <type_traits>

#include "frame/convert.hpp"
#include "frame/entry.hpp"
#include "frame/failure.hpp"
#include "frame/types.hpp"

namespace ks {

// --- protocol slots shared by every class --------------------------------------------------

// Makes the IndexError arguments of the classes; called while the module is created.
bool make_index_messages();

// Forgets them once the runtime that made them has ended; calls no Python API.
void forget_index_messages();

// The IndexError of class `id`. It ends every iteration over an instance, so it is raised
// often: it is raised with a ready-made argument tuple holding its message, made once with the
// module, which CPython passes to the exception as its `.args` instead of building a new
// one-item tuple for every raise.
void set_index_error(int id);

template <typename V>
KS_ALWAYS_INLINE inline PyObject* item(PyObject* self, int64_t index) {
    constexpr int n = field_count<V>;
    if (index < 0) index += n;
    if (index < 0 || index >= n) [[unlikely]] {
        set_index_error(ClassOf<V>::id);
        return nullptr;
    }
    // Only the field asked for is read, at its place in the storage order.
    int32_t field;
    const char* fields = reinterpret_cast<const char*>(&value_of<V>(self));
    std::memcpy(&field, fields + static_cast<size_t>(index) * sizeof field, sizeof field);
    return int_result(field);
}

template <typename V>
PyObject* subscript(PyObject* self, PyObject* key) {
    if (receiver<V>(self) == nullptr) [[unlikely]] return nullptr;
    int64_t index;
    if (!named(to_index(key, index), "index")) return nullptr;
    return item<V>(self, index);
}

// PyObject_GetItem(self, i): out of line, so that the common path of sequence_item needs no
// stack frame of its own.
KS_COLD KS_NOINLINE PyObject* item_through_getitem(PyObject* self, Py_ssize_t i);

// The derived sequence slot: what PyObject_GetItem(self, i) gives, without making the int while
// __getitem__ is still the class's own.
template <typename V>
PyObject* sequence_item(PyObject* self, Py_ssize_t i) {
    // Assigning __getitem__ from Python replaces this slot as well (CPython derives sq_item from
    // __getitem__), so the other branch is kept only for a type whose slots were set otherwise.
    // GCOVR_EXCL_BR_START: see above
    if (Py_TYPE(self)->tp_as_mapping->mp_subscript == subscript<V>) [[likely]] {
        // GCOVR_EXCL_BR_STOP
        if (receiver<V>(self) == nullptr) [[unlikely]] return nullptr;
        return item<V>(self, static_cast<int64_t>(i));
    }
    return item_through_getitem(self, i);  // GCOVR_EXCL_LINE: see above
}

template <typename V>
Py_ssize_t length(PyObject* self) {
    if (receiver<V>(self) == nullptr) [[unlikely]] return -1;
    return field_count<V>;
}

// tp_repr, nb_negative: a formula of the value.
template <typename V, auto Formula>
PyObject* unary(PyObject* self) {
    return nullary<V, Formula>(self);
}

template <typename V, auto Formula>
inline constexpr bool kTruthSound =
    kTakesExactly<Formula, std::tuple<V>> &&
    std::is_same_v<typename FormulaType<decltype(Formula)>::result, bool>;

// nb_bool: a formula that gives a bool itself; an int or a pointer would convert to one silently.
template <typename V, auto Formula>
int truth(PyObject* self) {
    static_assert(kTruthSound<V, Formula>,
                  "the truth formula takes exactly the receiver's value and gives a bool");
    if constexpr (!kTruthSound<V, Formula>) {
        return -1;  // refused above: nothing to compile
    } else {
        const V* me = receiver<V>(self);
        if (me == nullptr) [[unlikely]] return -1;
        return Formula(*me) ? 1 : 0;
    }
}

template <typename V, auto Formula>
Py_hash_t hash(PyObject* self) {
    const V* me = receiver<V>(self);
    if (me == nullptr) [[unlikely]] return -1;
    // The formula narrows to Py_hash_t before it takes -1 out: nothing may narrow after it.
    static_assert(std::is_same_v<decltype(Formula(*me)), Py_hash_t>);
    return Formula(*me);
}

// `!=` is the negation of the interpreter's full `==` (reflected operand, identity fallback).
PyObject* not_equal(PyObject* self, PyObject* other);

KS_COLD PyObject* invalid_compare_op();

inline PyObject* not_implemented() { return Py_NewRef(Py_NotImplemented); }

template <typename V>
inline bool same_fields(const V& a, const int32_t* b) {
    return std::memcmp(&a, b, sizeof(V)) == 0;
}

// `==` for Offset and Size: equal to anything that unpacks to the same two ints; anything that
// does not unpack is simply unequal, never an error.
template <typename V>
KS_NOINLINE PyObject* equal_as_unpacked(const V& self, PyObject* other) {
    int32_t pair[2];
    switch (try_unpack(other, pair)) {
        case Found::yes:
            return bool_result(same_fields(self, pair));
        case Found::no:
            return bool_result(false);
        case Found::error:
            break;
    }
    return nullptr;
}

// The other operand is most often an instance of the same class: read in place, so that the
// common comparison pays nothing for the registers the general unpacking needs.
template <typename V>
KS_ALWAYS_INLINE inline PyObject* equal_as_pair(const V& self, PyObject* other) {
    int32_t pair[2];
    if (is_instance<V>(other) && read_instance<V>(other, pair)) [[likely]]
        return bool_result(same_fields(self, pair));
    return equal_as_unpacked(self, other);
}

// `==` for Region and Spacing: only another instance compares; anything else is left to the
// interpreter (NotImplemented), so a tuple is never equal.
template <typename V>
PyObject* equal_as_instance(const V& self, PyObject* other) {
    if (!is_instance<V>(other)) return not_implemented();
    return bool_result(std::memcmp(&self, &value_of<V>(other), sizeof(V)) == 0);
}

// Rich comparison: only `==` and `!=` are answered; ordering is left to the interpreter.
template <typename V, PyObject* (*Equal)(const V&, PyObject*)>
PyObject* compare(PyObject* self, PyObject* other, int op) {
    switch (op) {
        case Py_EQ:
            // The interpreter calls the slot of an operand's own type, with it as self.
            if (!is_instance<V>(self)) return not_implemented();
            return Equal(value_of<V>(self), other);
        case Py_NE:
            return not_equal(self, other);
        case Py_LT:
        case Py_LE:
        case Py_GT:
        case Py_GE:
            return not_implemented();
        default:
            return invalid_compare_op();
    }
}

}  // namespace ks
