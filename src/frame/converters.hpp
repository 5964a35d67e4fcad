// Argument converters and result builders: how a member's Python arguments become the values its
// formula takes, and how what the formula returns becomes Python objects.
#pragma once
#include <Python.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "frame/convert.hpp"
#include "frame/declare.hpp"
#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/types.hpp"

namespace ks {

// --- argument converters -------------------------------------------------------------------
// Each has a value `type` and `from(argument, parameter name, out)`; one for an optional
// parameter also has `default_text`, the default as written in the text signature, and is
// given nullptr for an omitted argument. Named conversions reword a
// TypeError with the name.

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
    static constexpr const char* default_text = kDecimal<Default>.text;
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
    static constexpr const char* default_text = Default ? "True" : "False";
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
template <typename V, size_t N>
inline V from_fields(const int32_t (&f)[N]) {
    static_assert(field_count<V> == N);
    V value;
    std::memcpy(&value, f, sizeof value);
    return value;
}

// Pair or quad unpacking (by V's field count) into V; errors pass unchanged, unnamed.
template <typename V>
struct Unpacked {
    using type = V;
    KS_ALWAYS_INLINE static bool from(PyObject* arg, const char*, V& out) {
        int32_t f[field_count<V>];
        if (!unpack<V>(arg, f)) return false;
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
    static constexpr const char* default_text = "None";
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

// The result types above, each taken by its own overload. Any other type would reach one of
// them through a conversion (a pointer to bool, an int64_t to int32_t or double), so a formula
// must return one of these exactly.
template <typename T>
inline constexpr bool kHasOwnResult =
    std::is_same_v<T, PyObject*> || std::is_same_v<T, int32_t> || std::is_same_v<T, bool> ||
    std::is_same_v<T, double> || std::is_same_v<T, IntPair> || std::is_same_v<T, FloatPair> ||
    std::is_same_v<T, Range> || requires { ClassOf<T>::id; };

}  // namespace ks
