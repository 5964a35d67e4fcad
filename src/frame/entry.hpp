// Entry points, generated once for every member from its parameter description, its argument
// converters and its formula. Every member runs the same steps in the same order:
//   bind -> receiver check -> convert each argument in parameter order -> formula -> result.
// Each step reports failure by return value (the Python error set), which the entry point
// returns as its slot's error value.
// A formula is a plain function of geometry values; the result builder turns what it returns
// into Python objects (a formula may also return a finished PyObject* for custom results).
#pragma once
#include <Python.h>

#include <optional>
#include <tuple>
#include <utility>

#include "frame/bind.hpp"
#include "frame/convert.hpp"
#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/types.hpp"

namespace ks {

// --- argument converters -------------------------------------------------------------------
// Each has a value `type` and `from(argument, parameter name, out)`; the argument is nullptr
// when an optional parameter was omitted. Named conversions reword a TypeError with the name.

inline bool named(bool ok, const char* name) {
    if (!ok) [[unlikely]] wrap_argument_error(name);
    return ok;
}

struct AsCoord {
    using type = int32_t;
    static bool from(PyObject* arg, const char* name, int32_t& out) {
        return named(to_coordinate<Mode::Report>(arg, out), name);
    }
};

template <int32_t Default>
struct AsCoordOr {
    using type = int32_t;
    static bool from(PyObject* arg, const char* name, int32_t& out) {
        if (arg == nullptr) {
            out = Default;
            return true;
        }
        return AsCoord::from(arg, name, out);
    }
};

struct AsFloat {
    using type = double;
    static bool from(PyObject* arg, const char* name, double& out) {
        return named(to_double<Mode::Report>(arg, out), name);
    }
};

template <bool Default>
struct AsBoolOr {
    using type = bool;
    static bool from(PyObject* arg, const char* name, bool& out) {
        if (arg == nullptr) {
            out = Default;
            return true;
        }
        return named(to_bool(arg, out), name);
    }
};

struct AsText {
    using type = std::string_view;
    static bool from(PyObject* arg, const char* name, std::string_view& out) {
        return named(to_text(arg, out), name);
    }
};

// A geometry value V built from its fields in storage order.
template <typename V, int N>
inline V from_fields(const int32_t (&f)[N]) {
    static_assert(field_count<V> == N);
    V value;
    std::memcpy(&value, f, sizeof value);
    return value;
}

template <typename V>
PyObject* subscript(PyObject* self, PyObject* key);
template <typename V>
PyObject* sequence_item(PyObject* self, Py_ssize_t i);

// An instance of V whose __getitem__ and __iter__ are still the module's own, so that iterating
// it yields its fields: the common argument of Unpacked<V>, read without the general path.
template <typename V>
inline bool plain_instance(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    return is_instance<V>(obj) && type->tp_iter == nullptr &&
           type->tp_as_mapping->mp_subscript == subscript<V> &&
           type->tp_as_sequence->sq_item == sequence_item<V>;
}

// Pair or quad unpacking (by V's field count) into V; errors pass unchanged, unnamed.
template <typename V>
struct Unpacked {
    using type = V;
    KS_ALWAYS_INLINE static bool from(PyObject* arg, const char*, V& out) {
        if (plain_instance<V>(arg)) {
            out = value_of<V>(arg);
            return true;
        }
        int32_t f[field_count<V>];
        if (!unpack(arg, f)) return false;
        out = from_fields<V>(f);
        return true;
    }
};

// Strict pair or quadruple extraction (by V's field count) into V.
template <typename V>
struct ExactTuple {
    using type = V;
    static bool from(PyObject* arg, const char* name, V& out) {
        int32_t f[field_count<V>];
        if (!named(strict_tuple<Mode::Report>(arg, f), name)) return false;
        out = from_fields<V>(f);
        return true;
    }
};

KS_COLD void set_named_cast_error(PyObject* obj, const char* target, const char* name);

// Strict argument extraction: an instance of V's class.
template <typename V>
struct InstanceOf {
    using type = V;
    static bool from(PyObject* arg, const char* name, V& out) {
        if (is_instance<V>(arg)) [[likely]] {
            out = value_of<V>(arg);
            return true;
        }
        set_named_cast_error(arg, ClassOf<V>::name, name);
        return false;
    }
};

// An instance of V's class, or None / omitted.
template <typename V>
struct InstanceOrNone {
    using type = std::optional<V>;
    static bool from(PyObject* arg, const char* name, std::optional<V>& out) {
        if (arg == nullptr || arg == Py_None) {
            out.reset();
            return true;
        }
        V value;
        if (!InstanceOf<V>::from(arg, name, value)) return false;
        out = value;
        return true;
    }
};

// The argument itself, for members that read it their own way.
struct AnyObject {
    using type = PyObject*;
    static bool from(PyObject* arg, const char*, PyObject*& out) {
        out = arg;
        return true;
    }
};

// --- results -------------------------------------------------------------------------------

struct IntPair {
    int32_t first, second;
};
struct FloatPair {
    double first, second;
};
struct Range {
    int32_t start, stop;
};

inline PyObject* to_python(PyObject* ready) { return ready; }
inline PyObject* to_python(int32_t value) { return int_result(value); }
inline PyObject* to_python(bool value) { return bool_result(value); }
inline PyObject* to_python(double value) { return float_result(value); }
inline PyObject* to_python(IntPair p) { return number_tuple<int32_t>({p.first, p.second}); }
inline PyObject* to_python(FloatPair p) {
    return number_tuple<double>({p.first, p.second});
}
inline PyObject* to_python(Range r) { return range_result(r.start, r.stop); }
template <typename V, typename = decltype(ClassOf<V>::id)>
inline PyObject* to_python(const V& value) {
    return make_instance(value);
}

// --- member entry points -------------------------------------------------------------------

// The receiver checks (`!is_instance<V>(self)`) guard against a direct call of the C function:
// every call from Python comes through a method, getset or slot-wrapper descriptor that has
// checked the receiver already. The coverage report leaves their branches out by that pattern.
// GCOVR_EXCL_START: reached only through those receiver checks
template <typename V>
KS_COLD PyObject* not_an_instance(PyObject* self) {
    set_cast_error(self, ClassOf<V>::name);
    return nullptr;
}
// GCOVR_EXCL_STOP

template <typename... Conv, size_t... I, typename Call>
inline PyObject* convert_then(const Signature& sig, PyObject* const* slots,
                              std::index_sequence<I...>, Call&& call) {
    std::tuple<typename Conv::type...> values;
    // The fold runs left to right and stops at the first failure.
    if (!(Conv::from(slots[I], sig.names[I], std::get<I>(values)) && ...)) return nullptr;
    return std::apply(call, values);
}

template <typename V, Signature& S, auto Formula, typename... Conv>
PyObject* method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* storage[kMaxParams];
    PyObject* const* slots = args;
    if (!bound<sizeof...(Conv)>(S, slots, nargs, kwnames, storage)) return nullptr;
    if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
    const V& me = value_of<V>(self);
    return convert_then<Conv...>(S, slots, std::index_sequence_for<Conv...>{},
                                 [&](const auto&... v) { return to_python(Formula(me, v...)); });
}

// Class methods ignore the class they are called on: the classes have no subclasses.
template <Signature& S, auto Formula, typename... Conv>
PyObject* class_method(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* storage[kMaxParams];
    PyObject* const* slots = args;
    if (!bound<sizeof...(Conv)>(S, slots, nargs, kwnames, storage)) return nullptr;
    return convert_then<Conv...>(S, slots, std::index_sequence_for<Conv...>{},
                                 [&](const auto&... v) { return to_python(Formula(v...)); });
}

template <typename V, auto Formula>
PyObject* no_args(PyObject* self, PyObject*) {
    if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
    return to_python(Formula(value_of<V>(self)));
}

template <typename V, auto Formula>
PyObject* getter(PyObject* self, void*) {
    if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
    return to_python(Formula(value_of<V>(self)));
}

template <typename V, auto Field>
PyObject* field(PyObject* self, void*) {
    if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
    return int_result(value_of<V>(self).*Field);
}

template <typename Fn>
inline PyCFunction fastcall(Fn* fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}
template <typename Fn>
inline void* slot(Fn* fn) {
    return reinterpret_cast<void*>(fn);
}

// --- constructor: tp_new and the vectorcall entry share `construct` ------------------------

template <typename V, Signature& S>
PyObject* construct(PyTypeObject* type, PyObject* const* slots) {
    int32_t f[field_count<V>];
    for (int i = 0; i < field_count<V>; ++i) {
        if (!AsCoordOr<0>::from(slots[i], S.names[i], f[i])) return nullptr;
    }
    return make_instance_of(type, from_fields<V>(f));
}

template <typename V, Signature& S>
PyObject* new_slot(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* slots[kMaxParams];
    if (!bind(S, args, kwargs, slots)) return nullptr;
    return construct<V, S>(type, slots);
}

// The type's call through tp_new and tp_init, for when __new__ was replaced from Python.
PyObject* generic_type_call(PyObject* type, PyObject* const* args, size_t nargsf, PyObject* kwnames);

// The second half of the type's call for a class given an __init__ from Python: calls it on the
// new `obj` with the call's arguments; `obj` on success, else nullptr (and `obj` released).
PyObject* call_replaced_init(PyObject* obj, PyObject* const* args, size_t nargsf, PyObject* kwnames);

template <typename V, Signature& S>
PyObject* vectorcall_new(PyObject* callable, PyObject* const* args, size_t nargsf,
                         PyObject* kwnames) {
    auto* type = reinterpret_cast<PyTypeObject*>(callable);
    if (type->tp_new != new_slot<V, S>) [[unlikely]]
        return generic_type_call(callable, args, nargsf, kwnames);
    PyObject* storage[kMaxParams];
    PyObject* const* slots = args;
    if (!bound<field_count<V>>(S, slots, PyVectorcall_NARGS(nargsf), kwnames, storage))
        return nullptr;
    PyObject* obj = construct<V, S>(type, slots);
    // Read after construction, as the type call reads it after tp_new: an argument's
    // __index__ may have given the class an __init__ meanwhile.
    if (obj != nullptr && type->tp_init != PyBaseObject_Type.tp_init) [[unlikely]]
        return call_replaced_init(obj, args, nargsf, kwnames);
    return obj;
}

// --- protocol slots shared by every class --------------------------------------------------

// Makes the IndexError messages of the classes; called once, while the module is created.
bool make_index_messages();

// The IndexError of class `id`. It ends every iteration over an instance, so it is raised
// often: its message str is made only once, with the module.
void set_index_error(int id);

template <typename V>
PyObject* item(PyObject* self, int64_t index) {
    constexpr int n = field_count<V>;
    if (index < 0) index += n;
    if (index < 0 || index >= n) [[unlikely]] {
        set_index_error(ClassOf<V>::id);
        return nullptr;
    }
    int32_t f[n];
    std::memcpy(f, &value_of<V>(self), sizeof f);
    return int_result(f[index]);
}

template <typename V>
PyObject* subscript(PyObject* self, PyObject* key) {
    if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
    int64_t index;
    if (!named(to_index(key, index), "index")) return nullptr;
    return item<V>(self, index);
}

// The derived sequence slot: what PyObject_GetItem(self, i) gives, without making the int while
// __getitem__ is still the class's own.
template <typename V>
PyObject* sequence_item(PyObject* self, Py_ssize_t i) {
    // Assigning __getitem__ from Python replaces this slot as well (CPython derives sq_item from
    // __getitem__), so the other branch is kept only for a type whose slots were set otherwise.
    // GCOVR_EXCL_BR_START: see above
    if (Py_TYPE(self)->tp_as_mapping->mp_subscript == subscript<V>) [[likely]] {
        // GCOVR_EXCL_BR_STOP
        if (!is_instance<V>(self)) [[unlikely]] return not_an_instance<V>(self);
        return item<V>(self, static_cast<int64_t>(i));
    }
    // GCOVR_EXCL_START: unreachable while assigning __getitem__ replaces this slot (see above)
    PyObject* key = PyLong_FromSsize_t(i);
    if (key == nullptr) return nullptr;
    PyObject* result = PyObject_GetItem(self, key);
    Py_DECREF(key);
    return result;
    // GCOVR_EXCL_STOP
}

template <typename V>
Py_ssize_t length(PyObject* self) {
    if (!is_instance<V>(self)) [[unlikely]] {  // GCOVR_EXCL_START: see not_an_instance
        not_an_instance<V>(self);
        return -1;
    }  // GCOVR_EXCL_STOP
    return field_count<V>;
}

template <typename V, auto Formula>
PyObject* unary(PyObject* self) {
    return getter<V, Formula>(self, nullptr);
}

template <typename V, auto Formula>
int truth(PyObject* self) {
    if (!is_instance<V>(self)) [[unlikely]] {  // GCOVR_EXCL_START: see not_an_instance
        not_an_instance<V>(self);
        return -1;
    }  // GCOVR_EXCL_STOP
    return Formula(value_of<V>(self)) ? 1 : 0;
}

template <typename V, auto Formula>
Py_hash_t hash(PyObject* self) {
    if (!is_instance<V>(self)) [[unlikely]] {  // GCOVR_EXCL_START: see not_an_instance
        not_an_instance<V>(self);
        return -1;
    }  // GCOVR_EXCL_STOP
    // The formula narrows to Py_hash_t before it takes -1 out: nothing may narrow after it.
    static_assert(std::is_same_v<decltype(Formula(value_of<V>(self))), Py_hash_t>);
    return Formula(value_of<V>(self));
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
PyObject* equal_as_pair(const V& self, PyObject* other) {
    // Another instance: what unpacking it would give, read directly.
    if (plain_instance<V>(other)) {
        return bool_result(std::memcmp(&self, &value_of<V>(other), sizeof(V)) == 0);
    }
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
