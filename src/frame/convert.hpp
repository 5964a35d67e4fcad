// Conversions between Python values and coordinates, doubles, flags, text and geometry values,
// and the result builders.
//
// `Mode::Report` conversions set the Python error on failure. `Mode::Quiet` ones serve attempts
// that a fallback may replace: a failure that can be decided without running Python code sets
// no error at all, and one raised by called Python code (an __index__, say) stays pending for
// the caller's `forget_error()`, which also says whether the call may go on.
#pragma once
#include <Python.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>

#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/types.hpp"

namespace ks {

enum class Mode { Report, Quiet };

// --- coordinates --------------------------------------------------------------------------

// The answer of coordinate_slow when the conversion failed: outside every coordinate.
inline constexpr int64_t kNoCoordinate = INT64_MIN;

// Any other object: its value, or kNoCoordinate. The value comes back in a register, so that a
// caller's coordinate needs no address and can stay out of memory.
template <Mode M>
int64_t coordinate_slow(PyObject* obj);

// The common coordinate: an exact int small enough to be stored in place (CPython's compact
// form), read without a call. False says nothing about other objects.
KS_ALWAYS_INLINE inline bool compact_coordinate(PyObject* obj, int32_t& out) {
    static_assert(PyLong_SHIFT < 31, "a compact int must fit a coordinate");
    if (PyLong_CheckExact(obj) && PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(obj)))
        [[likely]] {
        out = static_cast<int32_t>(PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(obj)));
        return true;
    }
    return false;
}

// The rest of coordinate conversion, for an object compact_coordinate did not take.
template <Mode M>
KS_ALWAYS_INLINE inline bool other_coordinate(PyObject* obj, int32_t& out) {
    int64_t value = coordinate_slow<M>(obj);
    if (value == kNoCoordinate) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Coordinate conversion: an int (or __index__ object) in the signed 32-bit range.
template <Mode M>
inline bool to_coordinate(PyObject* obj, int32_t& out) {
    if (compact_coordinate(obj, out)) [[likely]] return true;
    return other_coordinate<M>(obj, out);
}

// The answer of index_slow when the conversion failed. An int that is INT64_MIN itself comes
// back as INT64_MIN + 1: both lie far beyond every class's fields, so its IndexError is the same.
inline constexpr int64_t kNoIndex = INT64_MIN;

// Index conversion for __getitem__: any int of 64 bits, whatever the width of `long`, so that
// an index beyond the fields is the IndexError of the class on every platform. The slow path
// gives its value back in a register, as coordinate_slow does, so the index of the common call
// is never stored and loaded back.
int64_t index_slow(PyObject* obj);
inline bool to_index(PyObject* obj, int64_t& out) {
    if (PyLong_CheckExact(obj) && PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(obj)))
        [[likely]] {
        out = static_cast<int64_t>(PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(obj)));
        return true;
    }
    int64_t value = index_slow(obj);
    if (value == kNoIndex) return false;
    out = value;
    return true;
}

// Float conversion: a float directly, anything else through PyFloat_AsDouble.
template <Mode M>
bool double_slow(PyObject* obj, double& out);
template <Mode M>
inline bool to_double(PyObject* obj, double& out) {
    if (PyFloat_CheckExact(obj)) [[likely]] {
        out = PyFloat_AS_DOUBLE(obj);
        return true;
    }
    return double_slow<M>(obj, out);
}

// Makes the names the conversions look up; called while the module is created.
bool intern_conversion_names();

// Forgets them once the runtime that made them has ended; calls no Python API.
void forget_conversion_names();

// Boolean conversion: True or False only (and numpy's bool scalars).
bool bool_slow(PyObject* obj, bool& out);
inline bool to_bool(PyObject* obj, bool& out) {
    if (PyBool_Check(obj)) [[likely]] {
        out = obj == Py_True;
        return true;
    }
    return bool_slow(obj, out);
}

// Text conversion: a str (or subclass) as UTF-8. Inline, as the other conversions: a mode
// read on every call of a hot method should cost a flag test and CPython's cached UTF-8.
KS_COLD bool text_cast_error(PyObject* obj);
inline bool to_text(PyObject* obj, std::string_view& out) {
    if (!PyUnicode_Check(obj)) [[unlikely]] return text_cast_error(obj);
    Py_ssize_t size;
    const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
    if (data == nullptr) [[unlikely]] return false;
    out = std::string_view(data, static_cast<size_t>(size));
    return true;
}

// --- tuples and unpacking ------------------------------------------------------------------

KS_COLD void set_tuple_length_error(Py_ssize_t expected, Py_ssize_t actual);

// The cast error of Strict extraction, reworded with the parameter's name.
KS_COLD void set_named_cast_error(PyObject* obj, const char* target, const char* name);

// Strict tuple extraction: a tuple (or subclass) of exactly N coordinates (or doubles).
template <Mode M, size_t N, typename T>
inline bool strict_tuple(PyObject* obj, T (&out)[N]) {
    if (!PyTuple_Check(obj)) [[unlikely]] {
        if constexpr (M == Mode::Report) set_cast_error(obj, "tuple");
        return false;
    }
    if (PyTuple_GET_SIZE(obj) != N) [[unlikely]] {
        if constexpr (M == Mode::Report) set_tuple_length_error(N, PyTuple_GET_SIZE(obj));
        return false;
    }
    // One conversion per item, written out: a loop around the slow path's call is not
    // unrolled by the compiler, and its counter and pointer steps cost every tuple operand.
    auto item = [&](Py_ssize_t i, T& value) {
        if constexpr (std::is_same_v<T, double>) {
            return to_double<M>(PyTuple_GET_ITEM(obj, i), value);
        } else {
            return to_coordinate<M>(PyTuple_GET_ITEM(obj, i), value);
        }
    };
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return (item(Py_ssize_t{I}, out[I]) && ...);
    }(std::make_index_sequence<N>{});
}

// Converts the values `obj` yields into `out`, in order, and returns how many there were:
// at most `limit`, or `limit + 1` as soon as one more was converted (nothing more is asked
// for). Instances of the four classes are read directly while their sequence protocol is the
// module's own. -1 on failure; Quiet: a non-iterable or non-int item fails without an exception.
int collect_coordinates(PyObject* obj, int32_t* out, int limit, Mode mode);

// The general path of pair (n == 2) and quad (n == 4) unpacking: own instances read directly,
// anything else iterated. Quiet: a failure decided without running Python code (not iterable,
// an item that is no int, a wrong count) sets no exception.
bool unpack_general(PyObject* obj, int32_t* out, int n, Mode mode);

// The shortcuts of pair and quad unpacking: a strict tuple, or an instance of `Likely`, the
// class expected most, read directly (what iterating it would give, without the calls) and
// tested before the tuple. Found::no leaves the answer to the general path, which reads
// instances of the other classes directly too.
template <typename Likely, size_t N>
KS_ALWAYS_INLINE inline Found unpack_shortcut(PyObject* obj, int32_t (&out)[N]) {
    static_assert(N == 2 || N == 4);
    if constexpr (!std::is_void_v<Likely>) {
        static_assert(field_count<Likely> == int{N});
        if (is_instance<Likely>(obj)) [[likely]]
            return read_instance<Likely>(obj, out) ? Found::yes : Found::no;
    }
    if (PyTuple_Check(obj)) [[likely]] {
        if (strict_tuple<Mode::Quiet>(obj, out)) [[likely]] return Found::yes;
        return nothing_found();
    }
    return Found::no;
}

// The general path, its values through an array of its own: the caller's array is never handed
// to a function, so the compiler may keep it in registers on the shortcuts' paths instead of
// storing each value and loading the whole array back.
template <size_t N>
KS_ALWAYS_INLINE inline bool unpack_general(PyObject* obj, int32_t (&out)[N], Mode mode) {
    int32_t values[N];
    if (!unpack_general(obj, values, int{N}, mode)) return false;
    std::memcpy(out, values, sizeof values);
    return true;
}

// Pair and quad unpacking: a strict tuple first, then any iterable of exactly N ints. `Likely`
// is the value type of the instances expected most (see unpack_shortcut).
template <typename Likely = void, size_t N>
KS_ALWAYS_INLINE inline bool unpack(PyObject* obj, int32_t (&out)[N]) {
    Found shortcut = unpack_shortcut<Likely>(obj, out);
    if (shortcut != Found::no) [[likely]] return shortcut == Found::yes;
    return unpack_general(obj, out, Mode::Report);
}

// Unpacking as an attempt: Found::no when `obj` does not unpack (its error dropped). Its caller,
// `==`, reads an instance of its own class before it comes here (protocol.hpp).
template <size_t N>
KS_ALWAYS_INLINE inline Found try_unpack(PyObject* obj, int32_t (&out)[N]) {
    Found shortcut = unpack_shortcut<void>(obj, out);
    if (shortcut != Found::no) [[likely]] return shortcut;
    if (unpack_general(obj, out, Mode::Quiet)) return Found::yes;
    return nothing_found();
}

// --- results -------------------------------------------------------------------------------

// A result made by CPython; its failure (no memory, in practice) is an internal failure.
inline PyObject* checked(PyObject* result) {
    if (result == nullptr) [[unlikely]] return api_call_failed();
    return result;
}

// Every int result is a coordinate; `long` has at least 32 bits everywhere.
inline PyObject* int_result(int32_t value) { return checked(PyLong_FromLong(value)); }
inline PyObject* float_result(double value) { return checked(PyFloat_FromDouble(value)); }
inline PyObject* bool_result(bool value) { return Py_NewRef(value ? Py_True : Py_False); }
PyObject* range_result(int32_t start, int32_t stop);
// Short ASCII text (reprs, CSS values) assembled on the stack and made into a str at once,
// without PyUnicode_FromFormat's format parsing and resizing.
class AsciiText {
public:
    AsciiText& operator<<(std::string_view piece) {
        std::memcpy(text_ + size_, piece.data(), piece.size());
        size_ += piece.size();
        return *this;
    }
    AsciiText& operator<<(int32_t value) {
        // Plain decimal, "-" for negatives; the magnitude as unsigned so INT32_MIN is no problem.
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) text_[size_++] = '-';
        while (count > 0) text_[size_++] = digits[--count];
        return *this;
    }
    PyObject* result() const {
        PyObject* str = checked(PyUnicode_New(static_cast<Py_ssize_t>(size_), 127));
        if (str == nullptr) [[unlikely]] return nullptr;
        std::memcpy(PyUnicode_1BYTE_DATA(str), text_, size_);
        return str;
    }

private:
    static constexpr size_t kCapacity = 128;  // the longest repr needs under 100
    char text_[kCapacity];
    size_t size_ = 0;
};

// A new tuple of coordinates or floats, first value first. A failed CPython constructor is an
// internal failure, raised only after what was already made is released.
template <typename T>
PyObject* number_tuple(std::initializer_list<T> values) {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, double>);
    PyObject* tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(values.size())));
    if (tuple == nullptr) [[unlikely]] return nullptr;
    Py_ssize_t i = 0;
    for (T value : values) {
        PyObject* item;
        if constexpr (std::is_floating_point_v<T>) {
            item = PyFloat_FromDouble(value);
        } else {
            item = PyLong_FromLong(value);
        }
        if (item == nullptr) [[unlikely]] {
            Py_DECREF(tuple);  // a tuple with unset items is safe to release
            return api_call_failed();
        }
        PyTuple_SET_ITEM(tuple, i++, item);
    }
    return tuple;
}

}  // namespace ks
