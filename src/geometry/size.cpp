// The Size class: a width and a height.
#include "frame/class_def.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/size.hpp"

namespace ks {
namespace {

using geo::Offset;
using geo::Size;
namespace formula = geo::size;

PyObject* repr(const Size& s) {
    return (AsciiText() << "Size(width=" << s.width << ", height=" << s.height << ")").result();
}
Range line_range(const Size& s) { return {0, s.height}; }
IntPair as_tuple(const Size& s) { return {s.width, s.height}; }

// A strict 2-tuple of ints or an Offset; anything else is simply not inside.
PyObject* contains_point(const Size& s, PyObject* point) {
    // Filled only when the tuple check succeeds, so the Offset path below reads its own fields and
    // never this array.
    int32_t pair[2];
    if (strict_tuple<Mode::Quiet>(point, pair)) return bool_result(formula::contains(s, pair[0], pair[1]));
    // The quiet attempt can leave a Python error pending, which has to be dropped before another
    // answer is given; when forget_error refuses, the error ends the call.
    if (!forget_error()) return nullptr;
    if (!is_instance<Offset>(point)) return bool_result(false);
    const Offset& o = value_of<Offset>(point);
    return bool_result(formula::contains(s, o.x, o.y));
}

KS_COLD int point_expected() {
    set_error(PyExc_TypeError, "Dimensions.__contains__ requires an iterable of two integers");
    return -1;
}

// `point in size` takes only a strict 2-tuple of ints.
int contains_slot(PyObject* self, PyObject* item) {
    // The slot answers 1, 0 or -1, where -1 means an error is set, so a failed receiver check
    // can't be reported as "not inside".
    const Size* me = receiver<Size>(self);
    if (me == nullptr) [[unlikely]] return -1;
    int32_t pair[2];
    // Stricter than contains_point: an Offset raises TypeError here, while that method looks its
    // coordinates up.
    if (!strict_tuple<Mode::Quiet>(item, pair)) [[unlikely]] {
        return forget_error() ? point_expected() : -1;
    }
    return formula::contains(*me, pair[0], pair[1]) ? 1 : 0;
}

KS_COLD PyObject* expected_size() {
    set_error(PyExc_TypeError, "Expected tuple of (int, int) or Size");
    return nullptr;
}

// The right operand of + and -: a strict 2-tuple of ints or a Size.
KS_ALWAYS_INLINE inline Found size_operand(PyObject* obj, int32_t (&pair)[2]) {
    if (strict_tuple<Mode::Quiet>(obj, pair)) return Found::yes;
    if (!forget_error()) return Found::error;
    // Found::no leaves no error set; the caller raises the TypeError.
    if (!is_instance<Size>(obj)) return Found::no;
    const Size& s = value_of<Size>(obj);
    pair[0] = s.width;
    pair[1] = s.height;
    return Found::yes;
}

// The formula is a template argument, so + and - share one body and each instantiation still has
// the plain two-object signature of a number slot.
template <Size (*Formula)(Size, int32_t, int32_t)>
PyObject* additive(PyObject* left, PyObject* right) {
    // Python also calls this slot when only the right operand is a Size, as in (1, 2) + size;
    // NotImplemented lets the interpreter go on to its other options.
    if (!is_instance<Size>(left)) return not_implemented();
    int32_t pair[2];
    Found found = size_operand(right, pair);
    if (found != Found::yes) return found == Found::no ? expected_size() : nullptr;
    // Nothing is clamped: Size(10, 5) - (12, 1) gives width -2 and height 4.
    return make_like(left, Formula(value_of<Size>(left), pair[0], pair[1]));
}

// --- registration --------------------------------------------------------------------------

using New = Constructor<Size, "width", "height">;

using Methods = MethodTable<
    NoArgs<Size, "_as_tuple", as_tuple>,
    Method<Size, "with_width", formula::with_width, Arg<"width", AsCoord>>,
    Method<Size, "with_height", formula::with_height, Arg<"height", AsCoord>>,
    Method<Size, "contains", formula::contains, Arg<"x", AsCoord>, Arg<"y", AsCoord>>,
    Method<Size, "contains_point", contains_point, Arg<"point", AnyObject>>,
    Method<Size, "clamp_offset", formula::clamp_offset, Arg<"offset", InstanceOf<Offset>>>>;

using Properties = PropertyTable<
    FieldProperty<Size, "width", &Size::width>,
    FieldProperty<Size, "height", &Size::height>,
    Property<Size, "region", formula::region>,
    Property<Size, "area", formula::area>,
    Property<Size, "line_range", line_range>>;

// bool() consults nb_bool before mp_length, so truth follows the area and Size(0, 5) is false
// whatever its length. The zero entry ends the table.
PyType_Slot slots[] = {
    {Py_tp_repr, slot(unary<Size, repr>)},
    {Py_mp_subscript, slot(subscript<Size>)},
    {Py_tp_hash, slot(hash<Size, geo::value_hash<Py_hash_t, Size>>)},
    {Py_mp_length, slot(length<Size>)},
    {Py_nb_bool, slot(truth<Size, formula::truth>)},
    {Py_sq_contains, slot(contains_slot)},
    {Py_nb_add, slot(additive<formula::add>)},
    {Py_nb_subtract, slot(additive<formula::sub>)},
    {Py_tp_richcompare, slot(compare<Size, equal_as_pair<Size>>)},
    {0, nullptr},
};

}  // namespace

// A const at namespace scope has internal linkage by default; extern makes it visible to other
// source files.
extern const ClassDef size_class = describe_class<Size, New, Methods, Properties>(slots);

}  // namespace ks
