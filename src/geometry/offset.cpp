// The Offset class: a point or displacement (x, y).
#include "frame/entry.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/offset.hpp"

namespace ks {
namespace {

using geo::Offset;
using geo::Size;
namespace op = geo::offset;

Signature new_sig{"Offset.__new__()", 0, {"x", "y"}};
Signature blend_sig{"Offset.blend()", 2, {"destination", "factor"}};
Signature distance_sig{"Offset.get_distance_to()", 1, {"other"}};
Signature clamp_sig{"Offset.clamp()", 2, {"width", "height"}};

// Their keyword names are interned with the module.
Signature* const signatures[] = {&new_sig, &blend_sig, &distance_sig, &clamp_sig, nullptr};

PyObject* repr(const Offset& o) {
    return (AsciiText() << "Offset(x=" << o.x << ", y=" << o.y << ")").result();
}
IntPair transpose(const Offset& o) { return {o.y, o.x}; }

KS_COLD PyObject* expected_offset() {
    set_error(PyExc_TypeError, "Expected Offset or tuple of (int, int)");
    return nullptr;
}

// The right operand of + and -: an Offset or a strict 2-tuple of ints.
Found offset_operand(PyObject* obj, Offset& out) {
    if (is_instance<Offset>(obj)) {
        out = value_of<Offset>(obj);
        return Found::yes;
    }
    int32_t pair[2];
    if (strict_tuple<Mode::Quiet>(obj, pair)) {
        out = {pair[0], pair[1]};
        return Found::yes;
    }
    return nothing_found();
}

template <Offset (*Formula)(Offset, Offset)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Offset>(left)) return not_implemented();
    Offset operand;
    Found found = offset_operand(right, operand);
    if (found != Found::yes) return found == Found::no ? expected_offset() : nullptr;
    return make_instance(Formula(value_of<Offset>(left), operand));
}

KS_COLD PyObject* cannot_multiply() {
    set_error(PyExc_TypeError, "Can't multiply by this type");
    return nullptr;
}

// o * v tries, in order: an int, a float, a pair of ints, a pair of floats, a Size. Each
// failed attempt's error is dropped before the next, unless it must end the call.
Found scaled(const Offset& o, PyObject* v, Offset& out) {
    if (PyFloat_CheckExact(v)) {  // the int attempt would refuse it without running any code
        double f = PyFloat_AS_DOUBLE(v);
        out = op::scale(o, f, f);
        return Found::yes;
    }
    int32_t n;
    if (to_coordinate<Mode::Quiet>(v, n)) {
        out = op::scale(o, n, n);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    double f;
    if (to_double<Mode::Quiet>(v, f)) {
        out = op::scale(o, f, f);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    int32_t ints[2];
    if (strict_tuple<Mode::Quiet>(v, ints)) {
        out = op::scale(o, ints[0], ints[1]);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    double reals[2];
    if (strict_tuple<Mode::Quiet>(v, reals)) {
        out = op::scale(o, reals[0], reals[1]);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    if (is_instance<Size>(v)) {
        const Size& s = value_of<Size>(v);
        out = op::scale(o, s.width, s.height);
        return Found::yes;
    }
    return Found::no;
}

PyObject* multiply(PyObject* left, PyObject* right) {
    if (!is_instance<Offset>(left)) return not_implemented();
    Offset result;
    Found found = scaled(value_of<Offset>(left), right, result);
    if (found != Found::yes) return found == Found::no ? cannot_multiply() : nullptr;
    return make_instance(result);
}

PyMethodDef methods[] = {
    {"blend", fastcall(method<Offset, blend_sig, op::blend, InstanceOf<Offset>, AsFloat>),
     METH_FASTCALL | METH_KEYWORDS, "blend($self, destination, factor)\n--\n\n"},
    {"get_distance_to", fastcall(method<Offset, distance_sig, op::distance, InstanceOf<Offset>>),
     METH_FASTCALL | METH_KEYWORDS, "get_distance_to($self, other)\n--\n\n"},
    {"clamp", fastcall(method<Offset, clamp_sig, op::clamp, AsCoord, AsCoord>),
     METH_FASTCALL | METH_KEYWORDS, "clamp($self, width, height)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"x", field<Offset, &Offset::x>, nullptr, "", nullptr},
    {"y", field<Offset, &Offset::y>, nullptr, "", nullptr},
    {"is_origin", getter<Offset, op::is_origin>, nullptr, "", nullptr},
    {"clamped", getter<Offset, op::clamped>, nullptr, "", nullptr},
    {"transpose", getter<Offset, transpose>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Offset, new_sig>)},
    {Py_tp_repr, slot(unary<Offset, repr>)},
    {Py_nb_bool, slot(truth<Offset, op::truth>)},
    {Py_mp_subscript, slot(subscript<Offset>)},
    {Py_tp_hash, slot(hash<Offset, geo::value_hash<Py_hash_t, Offset>>)},
    {Py_mp_length, slot(length<Offset>)},
    {Py_nb_negative, slot(unary<Offset, op::neg>)},
    {Py_nb_add, slot(additive<op::add>)},
    {Py_nb_subtract, slot(additive<op::sub>)},
    {Py_nb_multiply, slot(multiply)},
    {Py_tp_richcompare, slot(compare<Offset, equal_as_pair<Offset>>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef offset_class{
    "Offset",       "builtins.Offset", "Offset(x=0, y=0)\n--\n\n", ClassOf<Offset>::index_error, sizeof(PyValue<Offset>),
    slots, methods, getset, signatures, vectorcall_new<Offset, new_sig>,
    subscript<Offset>, sequence_item<Offset>,
};

}  // namespace ks
