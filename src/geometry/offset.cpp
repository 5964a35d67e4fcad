// The Offset class: a point or displacement (x, y).
#include "frame/class_def.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/offset.hpp"

namespace ks {
namespace {

using geo::Offset;
using geo::Size;
namespace formula = geo::offset;

// Gives a pair of coordinates its Python operators, methods and properties. Operands are converted
// here, the arithmetic is left to the formulas, and operator results become new instances through
// make_like, so the left operand is never changed. Conversions answer with Found: "no" means the
// operand is of the wrong kind and the operator raises its own TypeError, while "error" makes it
// return nullptr and keep the pending error. The tables at the end feed describe_class.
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

// A left operand of another class gets NotImplemented, as CPython also calls this slot when only
// the right one is an Offset. A bad right operand raises at once, so its reflected method is not
// tried.
template <Offset (*Formula)(Offset, Offset)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Offset>(left)) return not_implemented();
    Offset operand;
    Found found = offset_operand(right, operand);
    if (found != Found::yes) return found == Found::no ? expected_offset() : nullptr;
    return make_like(left, Formula(value_of<Offset>(left), operand));
}

KS_COLD PyObject* cannot_multiply() {
    set_error(PyExc_TypeError, "Can't multiply by this type");
    return nullptr;
}

// o * v tries, in order: an int, a float, a pair of ints, a pair of floats, a Size. Each
// failed attempt's error is dropped before the next, unless it must end the call.
Found scaled(const Offset& o, PyObject* v, Offset& out) {
    int32_t n;
    if (compact_coordinate(v, n)) [[likely]] {
        out = formula::scale(o, n, n);
        return Found::yes;
    }
    // Floats floor and saturate: Offset(3, -3) * 0.5 computes 1.5 and -1.5 and gives (1, -2).
    if (PyFloat_CheckExact(v)) {  // the rest of the int attempt would refuse it, running no code
        double f = PyFloat_AS_DOUBLE(v);
        out = formula::scale(o, f, f);
        return Found::yes;
    }
    if (other_coordinate<Mode::Quiet>(v, n)) {
        out = formula::scale(o, n, n);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    double f;
    if (to_double<Mode::Quiet>(v, f)) {
        out = formula::scale(o, f, f);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    int32_t ints[2];
    // Which attempt succeeds decides the arithmetic: with x = 2147483647, a factor of 2 from an
    // int pair wraps to -2, but 2.0 from a float pair saturates to 2147483647.
    if (strict_tuple<Mode::Quiet>(v, ints)) {
        out = formula::scale(o, ints[0], ints[1]);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    double reals[2];
    if (strict_tuple<Mode::Quiet>(v, reals)) {
        out = formula::scale(o, reals[0], reals[1]);
        return Found::yes;
    }
    if (!forget_error()) return Found::error;
    // This test only compares types and sets no error, so "no" is returned with nothing pending.
    // Width scales x and height scales y, as wrapping ints.
    if (is_instance<Size>(v)) {
        const Size& s = value_of<Size>(v);
        out = formula::scale(o, s.width, s.height);
        return Found::yes;
    }
    return Found::no;
}

PyObject* multiply(PyObject* left, PyObject* right) {
    if (!is_instance<Offset>(left)) return not_implemented();
    // Filled in only when scaled answers yes, so it must not be read before that check.
    Offset result;
    Found found = scaled(value_of<Offset>(left), right, result);
    if (found != Found::yes) return found == Found::no ? cannot_multiply() : nullptr;
    return make_like(left, result);
}

// --- registration --------------------------------------------------------------------------

using New = Constructor<Offset, "x", "y">;

using Methods = MethodTable<
    Method<Offset, "blend", formula::blend, Arg<"destination", InstanceOf<Offset>>, Arg<"factor", AsFloat>>,
    Method<Offset, "get_distance_to", formula::distance, Arg<"other", InstanceOf<Offset>>>,
    Method<Offset, "clamp", formula::clamp, Arg<"width", AsCoord>, Arg<"height", AsCoord>>>;

using Properties = PropertyTable<
    FieldProperty<Offset, "x", &Offset::x>,
    FieldProperty<Offset, "y", &Offset::y>,
    Property<Offset, "is_origin", formula::is_origin>,
    Property<Offset, "clamped", formula::clamped>,
    Property<Offset, "transpose", transpose>>;

// There is no tp_iter slot: iterates_as_fields demands a null one before fields are copied
// directly. nb_bool is needed because truth would otherwise follow the length, making Offset(0, 0)
// true.
PyType_Slot slots[] = {
    {Py_tp_repr, slot(unary<Offset, repr>)},
    {Py_nb_bool, slot(truth<Offset, formula::truth>)},
    {Py_mp_subscript, slot(subscript<Offset>)},
    {Py_tp_hash, slot(hash<Offset, geo::value_hash<Py_hash_t, Offset>>)},
    {Py_mp_length, slot(length<Offset>)},
    {Py_nb_negative, slot(unary<Offset, formula::neg>)},
    {Py_nb_add, slot(additive<formula::add>)},
    {Py_nb_subtract, slot(additive<formula::sub>)},
    {Py_nb_multiply, slot(multiply)},
    {Py_tp_richcompare, slot(compare<Offset, equal_as_pair<Offset>>)},
    {0, nullptr},
};

}  // namespace

// A const object at namespace scope has internal linkage by default; extern makes this one visible
// to other units.
extern const ClassDef offset_class = describe_class<Offset, New, Methods, Properties>(slots);

}  // namespace ks
