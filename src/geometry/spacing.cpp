// The Spacing class: the four sides of a margin, in CSS order.
#include <utility>

#include "frame/class_def.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/spacing.hpp"

namespace ks {
namespace {

using geo::Spacing;
namespace formula = geo::spacing;

PyObject* repr(const Spacing& s) {
    return (AsciiText() << "Spacing(top=" << s.top << ", right=" << s.right << ", bottom=" << s.bottom
                        << ", left=" << s.left << ")")
        .result();
}

PyObject* css(const Spacing& s) {
    AsciiText text;
    text << s.top;
    int values = formula::css_values(s);
    if (values >= 2) text << " " << s.right;
    if (values == 4) text << " " << s.bottom << " " << s.left;
    return text.result();
}

IntPair top_left(const Spacing& s) { return {s.left, s.top}; }
IntPair bottom_right(const Spacing& s) { return {s.right, s.bottom}; }
IntPair totals(const Spacing& s) { return {formula::width(s), formula::height(s)}; }

PyObject* as_tuple(const Spacing& s) {
    return number_tuple<int32_t>({s.top, s.right, s.bottom, s.left});
}

KS_COLD PyObject* expected_quad() {
    set_error(PyExc_TypeError, "Expected tuple of (int, int, int, int)");
    return nullptr;
}

KS_NOINLINE Found quad_operand(PyObject* obj, Spacing& out) {
    int32_t quad[4];
    if (strict_tuple<Mode::Quiet>(obj, quad)) {
        out = from_fields<Spacing>(quad);
        return Found::yes;
    }
    return nothing_found();
}

// The right operand of + and -: a strict 4-tuple of ints or a Spacing.
// A Spacing is never a tuple, so testing for one first gives the same answers, sooner; it is
// read inline, the tuple out of line.
KS_ALWAYS_INLINE inline Found spacing_operand(PyObject* obj, Spacing& out) {
    if (is_instance<Spacing>(obj)) [[likely]] {
        out = value_of<Spacing>(obj);
        return Found::yes;
    }
    return quad_operand(obj, out);
}

template <Spacing (*Formula)(Spacing, Spacing)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Spacing>(left)) return not_implemented();
    Spacing operand;
    Found found = spacing_operand(right, operand);
    if (found != Found::yes) return found == Found::no ? expected_quad() : nullptr;
    return make_like(left, Formula(value_of<Spacing>(left), operand));
}

// --- Spacing.unpack: an int, or the CSS shorthand of 1, 2 or 4 ints ------------------------

KS_COLD PyObject* too_many_sides() {
    set_error(PyExc_ValueError, "Too many values to unpack (expected max 4)");
    return nullptr;
}

KS_COLD PyObject* not_a_shorthand() {
    set_error(PyExc_ValueError, "Expected integer or tuple of 1, 2, 4 integers");
    return nullptr;
}

// The spacing that `count` values spell, for a count of 1, 2 or 4 (the CSS shorthand).
constexpr Spacing spelled(const int32_t (&v)[4], Py_ssize_t count) {
    switch (count) {
        case 1:
            return formula::all(v[0]);
        case 2:
            return formula::symmetric(v[0], v[1]);
        default:
            return from_fields<Spacing>(v);
    }
}

PyObject* from_shorthand(const int32_t (&v)[4], int count) {
    if (count != 1 && count != 2 && count != 4) return not_a_shorthand();
    return make_instance(spelled(v, count));
}

// The first N items of `pad`, a tuple, as ints, read without raising.
template <size_t N>
KS_ALWAYS_INLINE inline bool shorthand_items(PyObject* pad, int32_t (&v)[4]) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return (to_coordinate<Mode::Quiet>(PyTuple_GET_ITEM(pad, Py_ssize_t{I}), v[I]) && ...);
    }(std::make_index_sequence<N>{});
}

// A tuple of exactly 1, 2 or 4 ints as the spacing it spells. Found::no when it is none of
// them, Found::error when an error must end the call. Only the length that matches needs its
// items converted, so this is the three strict attempts at once; each length's items are
// converted written out, so that they stay in registers.
KS_ALWAYS_INLINE inline Found tuple_shorthand(PyObject* pad, Spacing& out) {
    int32_t v[4];
    Py_ssize_t count = PyTuple_GET_SIZE(pad);
    bool converted;
    switch (count) {
        case 1:
            converted = shorthand_items<1>(pad, v);
            break;
        case 2:
            converted = shorthand_items<2>(pad, v);
            break;
        case 4:
            converted = shorthand_items<4>(pad, v);
            break;
        default:
            return Found::no;
    }
    if (converted) {
        out = spelled(v, count);
        return Found::yes;
    }
    return forget_error() ? Found::no : Found::error;
}

// Any iterable of 1, 2 or 4 ints; every error is reported as raised.
PyObject* iterable_shorthand(PyObject* pad) {
    int32_t v[4];
    int count = collect_coordinates(pad, v, 4, Mode::Report);
    if (count < 0) return nullptr;
    if (count > 4) return too_many_sides();
    return from_shorthand(v, count);
}

PyObject* unpack_pad(PyObject* pad) {
    int32_t v[4];
    if (compact_coordinate(pad, v[0])) [[likely]] return make_instance(formula::all(v[0]));
    // An exact tuple is no amount; anything else (a tuple subclass may have __index__) is tried
    // as one first.
    if (!PyTuple_CheckExact(pad)) {
        if (other_coordinate<Mode::Quiet>(pad, v[0])) return make_instance(formula::all(v[0]));
        if (!forget_error()) return nullptr;
    }
    if (PyTuple_Check(pad)) {
        Spacing spacing;
        switch (tuple_shorthand(pad, spacing)) {
            case Found::yes:
                return make_instance(spacing);
            case Found::error:
                return nullptr;
            case Found::no:
                break;
        }
    }
    return iterable_shorthand(pad);
}

// --- registration --------------------------------------------------------------------------

using New = Constructor<Spacing, "top", "right", "bottom", "left">;

using Methods = MethodTable<
    NoArgs<Spacing, "_as_tuple", as_tuple>,
    ClassMethod<Spacing, "unpack", unpack_pad, Arg<"pad", AnyObject>>,
    ClassMethod<Spacing, "vertical", formula::vertical, Arg<"amount", AsCoord>>,
    ClassMethod<Spacing, "horizontal", formula::horizontal, Arg<"amount", AsCoord>>,
    ClassMethod<Spacing, "all", formula::all, Arg<"amount", AsCoord>>,
    Method<Spacing, "grow_maximum", formula::grow_maximum, Arg<"other", InstanceOf<Spacing>>>>;

using Properties = PropertyTable<
    FieldProperty<Spacing, "top", &Spacing::top>,
    FieldProperty<Spacing, "right", &Spacing::right>,
    FieldProperty<Spacing, "bottom", &Spacing::bottom>,
    FieldProperty<Spacing, "left", &Spacing::left>,
    Property<Spacing, "width", formula::width>,
    Property<Spacing, "height", formula::height>,
    Property<Spacing, "max_width", formula::max_width>,
    Property<Spacing, "max_height", formula::max_height>,
    Property<Spacing, "top_left", top_left>,
    Property<Spacing, "bottom_right", bottom_right>,
    Property<Spacing, "totals", totals>,
    Property<Spacing, "css", css>>;

PyType_Slot slots[] = {
    {Py_tp_repr, slot(unary<Spacing, repr>)},
    {Py_mp_subscript, slot(subscript<Spacing>)},
    {Py_mp_length, slot(length<Spacing>)},
    {Py_tp_hash, slot(hash<Spacing, geo::value_hash<Py_hash_t, Spacing>>)},
    {Py_nb_bool, slot(truth<Spacing, formula::truth>)},
    {Py_nb_add, slot(additive<formula::add>)},
    {Py_nb_subtract, slot(additive<formula::sub>)},
    {Py_tp_richcompare, slot(compare<Spacing, equal_as_instance<Spacing>>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef spacing_class = describe_class<Spacing, New, Methods, Properties>(slots);

}  // namespace ks
