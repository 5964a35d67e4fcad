// The Region class: a rectangle (x, y, width, height).
#include <optional>

#include "frame/class_def.hpp"
#include "frame/ref.hpp"
#include "geometry/classes.hpp"
#include "geometry/hash.hpp"
#include "geometry/region.hpp"

namespace ks {
namespace {

using geo::Offset;
using geo::Region;
using geo::Size;
using geo::Spacing;
namespace formula = geo::region;

// --- protocol ------------------------------------------------------------------------------

PyObject* repr(const Region& r) {
    return (AsciiText() << "Region(x=" << r.x << ", y=" << r.y << ", width=" << r.width
                        << ", height=" << r.height << ")")
        .result();
}

// A point given as a strict pair of ints or as an Offset. Why a tuple was refused does not
// matter to the callers, so its error is dropped (unless it must end the call).
KS_ALWAYS_INLINE inline Found point_of(PyObject* obj, int32_t (&point)[2]) {
    if (strict_tuple<Mode::Quiet>(obj, point)) [[likely]] return Found::yes;
    if (!forget_error()) return Found::error;
    if (!is_instance<Offset>(obj)) return Found::no;
    const Offset& o = value_of<Offset>(obj);
    point[0] = o.x;
    point[1] = o.y;
    return Found::yes;
}

// `item in region`: a region inside it (closed edges), or a point inside it; anything else is
// simply not in it.
int contains_item(PyObject* self, PyObject* item) {
    const Region* me = receiver<Region>(self);
    if (me == nullptr) [[unlikely]] return -1;
    // A point is tested first, as the most common item: no Region is a tuple or an Offset, so
    // the order of the tests changes no answer.
    int32_t point[2];
    switch (point_of(item, point)) {
        case Found::yes:
            return formula::contains(*me, point[0], point[1]) ? 1 : 0;
        case Found::no:
            break;
        case Found::error:
            return -1;
    }
    if (!is_instance<Region>(item)) return 0;
    return formula::contains_region(*me, value_of<Region>(item));
}

// `region + delta` and `region - delta`: the delta is anything that unpacks to two ints, and
// its unpacking error is the answer when it does not.
template <Region (*Formula)(Region, Offset)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Region>(left)) return not_implemented();
    Offset delta;
    if (!Unpacked<Offset>::from(right, nullptr, delta)) return nullptr;
    return make_like(left, Formula(value_of<Region>(left), delta));
}

// --- properties ----------------------------------------------------------------------------

IntPair column_span(const Region& r) { return {r.x, formula::right(r)}; }
IntPair line_span(const Region& r) { return {r.y, formula::bottom(r)}; }
Range column_range(const Region& r) { return {r.x, formula::right(r)}; }
Range line_range(const Region& r) { return {r.y, formula::bottom(r)}; }
FloatPair center(const Region& r) { return {formula::center_x(r), formula::center_y(r)}; }

PyObject* corners(const Region& r) {
    return number_tuple<int32_t>({r.x, r.y, formula::right(r), formula::bottom(r)});
}

// --- methods with their own argument handling ----------------------------------------------

KS_COLD PyObject* expected_point() {
    set_error(PyExc_TypeError, "Expected tuple of (int, int)");
    return nullptr;
}

PyObject* contains_point(const Region& r, PyObject* point) {
    int32_t p[2];
    Found found = point_of(point, p);
    if (found != Found::yes) return found == Found::no ? expected_point() : nullptr;
    return bool_result(formula::contains(r, p[0], p[1]));
}

KS_COLD PyObject* no_regions() {
    set_error(PyExc_ValueError, "At least one region expected");
    return nullptr;
}

KS_COLD PyObject* not_a_region(PyObject* item) {
    set_cast_error(item, "Region");
    return nullptr;
}

// A list or tuple is read in place, and nothing in the loop runs Python code. A tuple cannot
// change; a list is read inside a critical section, since on a free-threaded build another
// thread could otherwise replace (and free) an item while it is read. The offending item, if
// any, is held until its error is made.
PyObject* union_of_sequence(PyObject* sequence) {
    Ref offending;
    formula::Bounds bounds{};
    Py_ssize_t count;
    KS_BEGIN_CRITICAL_SECTION(sequence);
    count = PySequence_Fast_GET_SIZE(sequence);
    PyObject* const* items = PySequence_Fast_ITEMS(sequence);
    if (count > 0 && is_instance<Region>(items[0])) {
        bounds = formula::Bounds::of(value_of<Region>(items[0]));
        for (Py_ssize_t i = 1; i < count; ++i) {
            if (!is_instance<Region>(items[i])) [[unlikely]] {
                offending = Ref::borrow(items[i]);
                break;
            }
            bounds.include(value_of<Region>(items[i]));
        }
    } else if (count > 0) {
        offending = Ref::borrow(items[0]);
    }
    KS_END_CRITICAL_SECTION();
    if (offending) return not_a_region(offending.get());
    if (count == 0) return no_regions();
    return make_instance(bounds.region());
}

// Any other iterable may run Python code between items, so each item is held until the end.
PyObject* union_of_iteration(PyObject* regions) {
    Ref iterator(PyObject_GetIter(regions));
    if (!iterator) return nullptr;
    Ref held(PyList_New(0));
    if (!held) return nullptr;
    std::optional<formula::Bounds> bounds;
    for (;;) {
        Ref item(PyIter_Next(iterator.get()));
        if (!item) {
            if (PyErr_Occurred()) return nullptr;
            break;
        }
        if (!is_instance<Region>(item.get())) return not_a_region(item.get());
        const Region& r = value_of<Region>(item.get());
        if (bounds) {
            bounds->include(r);
        } else {
            bounds = formula::Bounds::of(r);
        }
        if (PyList_Append(held.get(), item.get()) < 0) return nullptr;
    }
    if (!bounds) return no_regions();
    return make_instance(bounds->region());
}

PyObject* from_union(PyObject* regions) {
    if (PyList_CheckExact(regions) || PyTuple_CheckExact(regions)) [[likely]] {
        return union_of_sequence(regions);
    }
    return union_of_iteration(regions);
}

// Releases the first `count` pieces made, after a failure.
KS_COLD PyObject* drop_pieces(PyObject* const* made, size_t count) {
    for (size_t i = 0; i < count; ++i) Py_DECREF(made[i]);
    return nullptr;
}

// The pieces are made in tuple order, and the tuple last. Plain pointers rather than Refs: a
// Ref's destructor would test each released slot again after the tuple has taken it.
template <size_t N>
KS_ALWAYS_INLINE inline PyObject* new_regions(const Region (&pieces)[N]) {
    PyObject* made[N];
    for (size_t i = 0; i < N; ++i) {
        made[i] = make_instance(pieces[i]);
        if (made[i] == nullptr) [[unlikely]] return drop_pieces(made, i);
    }
    PyObject* tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(N)));
    if (tuple == nullptr) [[unlikely]] return drop_pieces(made, N);
    for (size_t i = 0; i < N; ++i) PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), made[i]);
    return tuple;
}

PyObject* split(const Region& r, int32_t cut_x, int32_t cut_y) {
    auto q = formula::split(r, cut_x, cut_y);
    return new_regions({q.top_left, q.top_right, q.bottom_left, q.bottom_right});
}

PyObject* split_vertical(const Region& r, int32_t cut) {
    auto h = formula::split_vertical(r, cut);
    return new_regions({h.first, h.second});
}

PyObject* split_horizontal(const Region& r, int32_t cut) {
    auto h = formula::split_horizontal(r, cut);
    return new_regions({h.first, h.second});
}

// --- registration --------------------------------------------------------------------------

using New = Constructor<Region, "x", "y", "width", "height">;

using Methods = MethodTable<
    ClassMethod<Region, "from_union", from_union, Arg<"regions", AnyObject>>,
    ClassMethod<Region, "from_corners", formula::from_corners, Arg<"x1", AsCoord>, Arg<"y1", AsCoord>,
                Arg<"x2", AsCoord>, Arg<"y2", AsCoord>>,
    ClassMethod<Region, "from_offset", formula::from_offset, Arg<"offset", Unpacked<Offset>>,
                Arg<"size", Unpacked<Size>>>,
    ClassMethod<Region, "get_scroll_to_visible", formula::scroll_to_visible,
                Arg<"window_region", InstanceOf<Region>>, Arg<"region", InstanceOf<Region>>,
                KeywordArg<"top", AsBoolOr<false>>>,
    Method<Region, "get_spacing_between", formula::spacing_between, Arg<"region", InstanceOf<Region>>>,
    Method<Region, "at_offset", formula::at_offset, Arg<"offset", Unpacked<Offset>>>,
    Method<Region, "crop_size", formula::crop_size, Arg<"size", Unpacked<Size>>>,
    Method<Region, "_crop_size", formula::crop_size, Arg<"size", ExactTuple<Size>>>,
    Method<Region, "expand", formula::expand, Arg<"size", ExactTuple<Size>>>,
    Method<Region, "overlaps", formula::overlaps, Arg<"other", InstanceOf<Region>>>,
    Method<Region, "contains", formula::contains, Arg<"x", AsCoord>, Arg<"y", AsCoord>>,
    Method<Region, "contains_point", contains_point, Arg<"point", AnyObject>>,
    Method<Region, "contains_region", formula::contains_region, Arg<"other", InstanceOf<Region>>>,
    Method<Region, "translate", formula::translate, Arg<"offset", Unpacked<Offset>>>,
    Method<Region, "clip", formula::clip, Arg<"width", AsCoord>, Arg<"height", AsCoord>>,
    Method<Region, "grow", formula::grow, Arg<"margin", Unpacked<Spacing>>>,
    Method<Region, "_grow", formula::grow, Arg<"margin", ExactTuple<Spacing>>>,
    Method<Region, "shrink", formula::shrink, Arg<"margin", Unpacked<Spacing>>>,
    Method<Region, "_shrink", formula::shrink, Arg<"margin", ExactTuple<Spacing>>>,
    Method<Region, "intersection", formula::intersection, Arg<"region", InstanceOf<Region>>>,
    Method<Region, "union", formula::union_of, Arg<"region", InstanceOf<Region>>>,
    Method<Region, "split", split, Arg<"cut_x", AsCoord>, Arg<"cut_y", AsCoord>>,
    Method<Region, "split_horizontal", split_horizontal, Arg<"cut", AsCoord>>,
    Method<Region, "split_vertical", split_vertical, Arg<"cut", AsCoord>>,
    Method<Region, "translate_inside", formula::translate_inside, Arg<"container", InstanceOf<Region>>,
           Arg<"x_axis", AsBoolOr<true>>, Arg<"y_axis", AsBoolOr<true>>>,
    Method<Region, "inflect", formula::inflect, Arg<"x_axis", AsCoordOr<1>>, Arg<"y_axis", AsCoordOr<1>>,
           Arg<"margin", InstanceOrNone<Spacing>>>,
    Method<Region, "constrain", formula::constrain, Arg<"constrain_x", AsText>, Arg<"constrain_y", AsText>,
           Arg<"margin", InstanceOf<Spacing>>, Arg<"container", InstanceOf<Region>>>>;

using Properties = PropertyTable<
    FieldProperty<Region, "x", &Region::x>,
    FieldProperty<Region, "y", &Region::y>,
    FieldProperty<Region, "width", &Region::width>,
    FieldProperty<Region, "height", &Region::height>,
    Property<Region, "column_span", column_span>,
    Property<Region, "line_span", line_span>,
    Property<Region, "right", formula::right>,
    Property<Region, "bottom", formula::bottom>,
    Property<Region, "area", formula::area>,
    Property<Region, "offset", formula::offset>,
    Property<Region, "center", center>,
    Property<Region, "bottom_left", formula::bottom_left>,
    Property<Region, "top_right", formula::top_right>,
    Property<Region, "bottom_right", formula::bottom_right>,
    Property<Region, "bottom_right_inclusive", formula::bottom_right_inclusive>,
    Property<Region, "size", formula::size>,
    Property<Region, "corners", corners>,
    Property<Region, "column_range", column_range>,
    Property<Region, "line_range", line_range>,
    Property<Region, "reset_offset", formula::reset_offset>>;

PyType_Slot slots[] = {
    {Py_tp_hash, slot(hash<Region, geo::value_hash<Py_hash_t, Region>>)},
    {Py_tp_repr, slot(unary<Region, repr>)},
    {Py_mp_subscript, slot(subscript<Region>)},
    {Py_mp_length, slot(length<Region>)},
    {Py_nb_bool, slot(truth<Region, formula::truth>)},
    {Py_sq_contains, slot(contains_item)},
    {Py_nb_add, slot(additive<formula::translate>)},
    {Py_nb_subtract, slot(additive<formula::translate_back>)},
    {Py_tp_richcompare, slot(compare<Region, equal_as_instance<Region>>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef region_class = describe_class<Region, New, Methods, Properties>(slots);

}  // namespace ks
