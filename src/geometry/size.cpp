// The Size class: a width and a height.
#include "frame/entry.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/size.hpp"

namespace ks {
namespace {

using geo::Offset;
using geo::Size;
namespace sz = geo::size;

Signature new_sig{"Size.__new__()", 0, {"width", "height"}};
Signature with_width_sig{"Size.with_width()", 1, {"width"}};
Signature with_height_sig{"Size.with_height()", 1, {"height"}};
Signature contains_sig{"Size.contains()", 2, {"x", "y"}};
Signature contains_point_sig{"Size.contains_point()", 1, {"point"}};
Signature clamp_offset_sig{"Size.clamp_offset()", 1, {"offset"}};

// Their keyword names are interned with the module.
Signature* const signatures[] = {&new_sig, &with_width_sig, &with_height_sig, &contains_sig, &contains_point_sig, &clamp_offset_sig, nullptr};

PyObject* repr(const Size& s) {
    return (AsciiText() << "Size(width=" << s.width << ", height=" << s.height << ")").result();
}
Range line_range(const Size& s) { return {0, s.height}; }
IntPair as_tuple(const Size& s) { return {s.width, s.height}; }

// A strict 2-tuple of ints or an Offset; anything else is simply not inside.
PyObject* contains_point(const Size& s, PyObject* point) {
    int32_t pair[2];
    if (strict_tuple<Mode::Quiet>(point, pair)) return bool_result(sz::contains(s, pair[0], pair[1]));
    if (!forget_error()) return nullptr;
    if (!is_instance<Offset>(point)) return bool_result(false);
    const Offset& o = value_of<Offset>(point);
    return bool_result(sz::contains(s, o.x, o.y));
}

KS_COLD int point_expected() {
    set_error(PyExc_TypeError, "Dimensions.__contains__ requires an iterable of two integers");
    return -1;
}

// `point in size` takes only a strict 2-tuple of ints.
int contains_slot(PyObject* self, PyObject* item) {
    if (!is_instance<Size>(self)) [[unlikely]] {  // GCOVR_EXCL_START: see not_an_instance
        not_an_instance<Size>(self);
        return -1;
    }  // GCOVR_EXCL_STOP
    int32_t pair[2];
    if (!strict_tuple<Mode::Quiet>(item, pair)) [[unlikely]] {
        return forget_error() ? point_expected() : -1;
    }
    return sz::contains(value_of<Size>(self), pair[0], pair[1]) ? 1 : 0;
}

KS_COLD PyObject* expected_size() {
    set_error(PyExc_TypeError, "Expected tuple of (int, int) or Size");
    return nullptr;
}

// The right operand of + and -: a strict 2-tuple of ints or a Size.
Found size_operand(PyObject* obj, int32_t (&pair)[2]) {
    if (strict_tuple<Mode::Quiet>(obj, pair)) return Found::yes;
    if (!forget_error()) return Found::error;
    if (!is_instance<Size>(obj)) return Found::no;
    const Size& s = value_of<Size>(obj);
    pair[0] = s.width;
    pair[1] = s.height;
    return Found::yes;
}

template <Size (*Formula)(Size, int32_t, int32_t)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Size>(left)) return not_implemented();
    int32_t pair[2];
    Found found = size_operand(right, pair);
    if (found != Found::yes) return found == Found::no ? expected_size() : nullptr;
    return make_instance(Formula(value_of<Size>(left), pair[0], pair[1]));
}

PyMethodDef methods[] = {
    {"_as_tuple", reinterpret_cast<PyCFunction>(no_args<Size, as_tuple>), METH_NOARGS,
     "_as_tuple($self)\n--\n\n"},
    {"with_width", fastcall(method<Size, with_width_sig, sz::with_width, AsCoord>),
     METH_FASTCALL | METH_KEYWORDS, "with_width($self, width)\n--\n\n"},
    {"with_height", fastcall(method<Size, with_height_sig, sz::with_height, AsCoord>),
     METH_FASTCALL | METH_KEYWORDS, "with_height($self, height)\n--\n\n"},
    {"contains", fastcall(method<Size, contains_sig, sz::contains, AsCoord, AsCoord>),
     METH_FASTCALL | METH_KEYWORDS, "contains($self, x, y)\n--\n\n"},
    {"contains_point", fastcall(method<Size, contains_point_sig, contains_point, AnyObject>),
     METH_FASTCALL | METH_KEYWORDS, "contains_point($self, point)\n--\n\n"},
    {"clamp_offset", fastcall(method<Size, clamp_offset_sig, sz::clamp_offset, InstanceOf<Offset>>),
     METH_FASTCALL | METH_KEYWORDS, "clamp_offset($self, offset)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"width", field<Size, &Size::width>, nullptr, "", nullptr},
    {"height", field<Size, &Size::height>, nullptr, "", nullptr},
    {"region", getter<Size, sz::region>, nullptr, "", nullptr},
    {"area", getter<Size, sz::area>, nullptr, "", nullptr},
    {"line_range", getter<Size, line_range>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Size, new_sig>)},
    {Py_tp_repr, slot(unary<Size, repr>)},
    {Py_mp_subscript, slot(subscript<Size>)},
    {Py_tp_hash, slot(hash<Size, geo::value_hash<Py_hash_t, Size>>)},
    {Py_mp_length, slot(length<Size>)},
    {Py_nb_bool, slot(truth<Size, sz::truth>)},
    {Py_sq_contains, slot(contains_slot)},
    {Py_nb_add, slot(additive<sz::add>)},
    {Py_nb_subtract, slot(additive<sz::sub>)},
    {Py_tp_richcompare, slot(compare<Size, equal_as_pair<Size>>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef size_class{
    "Size", "builtins.Size", "Size(width=0, height=0)\n--\n\n", ClassOf<Size>::index_error, sizeof(PyValue<Size>),
    slots, methods, getset, signatures, vectorcall_new<Size, new_sig>,
    subscript<Size>, sequence_item<Size>,
};

}  // namespace ks
