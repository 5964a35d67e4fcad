#include "frame/convert.hpp"

#include <algorithm>
#include <cstring>

#include "frame/ref.hpp"

namespace ks {
namespace {

KS_COLD void set_out_of_range() {
    set_error(PyExc_OverflowError, "out of range integral type conversion attempted");
}

KS_COLD void set_beyond_64_bits() {
    set_error(PyExc_OverflowError, "Python int too large to convert to C long");
}

bool has_index(PyObject* obj) {
    PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
    return nb != nullptr && nb->nb_index != nullptr;
}

bool has_float_or_index(PyObject* obj) {
    PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
    return nb != nullptr && (nb->nb_float != nullptr || nb->nb_index != nullptr);
}

KS_COLD void too_many_values(int n) {
    PyErr_Format(PyExc_ValueError, "Too many values to unpack (expected %d)", n);
}

KS_COLD void not_enough_values(int n, int got) {
    PyErr_Format(PyExc_ValueError, "Not enough values to unpack (expected %d, got %d)", n, got);
}

}  // namespace

// Coordinates and indices are read as 64-bit ints, the width of `long` on Linux and macOS; an
// int beyond 64 bits gets the OverflowError CPython raises there, on every platform.
static_assert(sizeof(long long) == sizeof(int64_t));

template <Mode M>
int64_t coordinate_slow(PyObject* obj) {
    if constexpr (M == Mode::Quiet) {
        // Decide what CPython would refuse without making the exception.
        if (!PyLong_Check(obj) && !has_index(obj)) return kNoCoordinate;
    }
    int overflow;
    long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
    if (overflow != 0) {
        if constexpr (M == Mode::Report) set_beyond_64_bits();
        return kNoCoordinate;
    }
    if (value == -1 && PyErr_Occurred()) return kNoCoordinate;
    if (value < INT32_MIN || value > INT32_MAX) {
        if constexpr (M == Mode::Report) set_out_of_range();
        return kNoCoordinate;
    }
    return value;
}
template int64_t coordinate_slow<Mode::Report>(PyObject*);
template int64_t coordinate_slow<Mode::Quiet>(PyObject*);

int64_t index_slow(PyObject* obj) {
    int overflow;
    long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
    if (overflow != 0) {
        set_beyond_64_bits();
        return kNoIndex;
    }
    if (value == -1 && PyErr_Occurred()) return kNoIndex;
    return value == kNoIndex ? kNoIndex + 1 : value;
}

template <Mode M>
bool double_slow(PyObject* obj, double& out) {
    if constexpr (M == Mode::Quiet) {
        if (!PyFloat_Check(obj) && !has_float_or_index(obj)) return false;
    }
    double value = PyFloat_AsDouble(obj);
    if (value == -1.0 && PyErr_Occurred()) return false;
    out = value;
    return true;
}
template bool double_slow<Mode::Report>(PyObject*, double&);
template bool double_slow<Mode::Quiet>(PyObject*, double&);

// The name is made with the module: a new str on every lookup would miss CPython's type
// attribute cache each time and push a live entry out of it.
namespace {
PyObject* module_attribute = nullptr;
}  // namespace

bool intern_conversion_names() {
    if (module_attribute == nullptr) module_attribute = PyUnicode_InternFromString("__module__");
    return module_attribute != nullptr;
}

void forget_conversion_names() { module_attribute = nullptr; }

bool bool_slow(PyObject* obj, bool& out) {
    // numpy's bool scalars are accepted through their own truth slot.
    PyTypeObject* type = Py_TYPE(obj);
    Ref module(PyObject_GetAttr(reinterpret_cast<PyObject*>(type), module_attribute));
    if (!module && !forget_error()) return false;
    if (module && PyUnicode_Check(module.get()) &&
        PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0) {
        Ref name(PyType_GetName(type));
        // GCOVR_EXCL_BR_START: only a static type out of memory fails; none but numpy's say numpy
        if (!name && !forget_error()) return false;
        // GCOVR_EXCL_BR_STOP
        if (name && (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
                     PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0)) {
            // GCOVR_EXCL_BR_START: every heap type has number methods
            inquiry nb_bool = type->tp_as_number ? type->tp_as_number->nb_bool : nullptr;
            // GCOVR_EXCL_BR_STOP
            if (nb_bool == nullptr) {
                PyErr_Format(PyExc_TypeError,
                             "object of type '%S' does not define a '__bool__' conversion", type);
                return false;
            }
            int truth = nb_bool(obj);
            if (truth != 0 && truth != 1) {
                ensure_error_set();
                return false;
            }
            out = truth == 1;
            return true;
        }
    }
    set_cast_error(obj, "bool");
    return false;
}

KS_COLD bool text_cast_error(PyObject* obj) {
    set_cast_error(obj, "str");
    return false;
}

KS_COLD void set_named_cast_error(PyObject* obj, const char* target, const char* name) {
    set_cast_error(obj, target);
    wrap_argument_error(name);
}

void set_tuple_length_error(Py_ssize_t expected, Py_ssize_t actual) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd",
                 expected, actual);
}

int collect_coordinates(PyObject* obj, int32_t* out, int limit, Mode mode) {
    int32_t fields[4];
    int count = read_fields(obj, fields);
    if (count >= 0) {
        // Exactly what iterating the instance would give, without the sequence protocol.
        std::memcpy(out, fields, sizeof(int32_t) * static_cast<size_t>(std::min(count, limit)));
        return std::min(count, limit + 1);
    }
    if (mode == Mode::Quiet && Py_TYPE(obj)->tp_iter == nullptr && !PySequence_Check(obj)) {
        return -1;  // PyObject_GetIter would refuse it
    }
    Ref iterator(PyObject_GetIter(obj));
    if (!iterator) return -1;
    count = 0;
    for (;;) {
        Ref item(PyIter_Next(iterator.get()));
        if (!item) return PyErr_Occurred() ? -1 : count;
        int32_t value;
        bool converted = mode == Mode::Report ? to_coordinate<Mode::Report>(item.get(), value)
                                              : to_coordinate<Mode::Quiet>(item.get(), value);
        if (!converted) return -1;
        if (count == limit) return limit + 1;  // one too many: ask for no more
        out[count++] = value;
    }
}

bool unpack_general(PyObject* obj, int32_t* out, int n, Mode mode) {
    int count = collect_coordinates(obj, out, n, mode);
    if (count == n) return true;
    if (count >= 0 && mode == Mode::Report) {
        count > n ? too_many_values(n) : not_enough_values(n, count);
    }
    return false;
}

PyObject* range_result(int32_t start, int32_t stop) {
    // Each int only once the one before exists: a failure is raised at once, not made under
    // another's pending error.
    Ref first(int_result(start));
    if (!first) return nullptr;
    Ref second(int_result(stop));
    if (!second) return nullptr;
    Ref step(int_result(1));
    if (!step) return nullptr;  // GCOVR_EXCL_BR_LINE: 1 is one of CPython's cached ints
    PyObject* args[3] = {first.get(), second.get(), step.get()};
    return PyObject_Vectorcall(reinterpret_cast<PyObject*>(&PyRange_Type), args, 3, nullptr);
}

}  // namespace ks
