// The Region class: a rectangle (x, y, width, height).
#include <optional>

#include "frame/entry.hpp"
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
namespace op = geo::region;

Signature new_sig{"Region.__new__()", 0, {"x", "y", "width", "height"}};
Signature from_union_sig{"Region.from_union()", 1, {"regions"}};
Signature from_corners_sig{"Region.from_corners()", 4, {"x1", "y1", "x2", "y2"}};
Signature from_offset_sig{"Region.from_offset()", 2, {"offset", "size"}};
Signature scroll_sig{"Region.get_scroll_to_visible()", 2, {"window_region", "region"}, {"top"}};
Signature spacing_between_sig{"Region.get_spacing_between()", 1, {"region"}};
Signature at_offset_sig{"Region.at_offset()", 1, {"offset"}};
Signature crop_size_sig{"Region.crop_size()", 1, {"size"}};
Signature crop_size_exact_sig{"Region._crop_size()", 1, {"size"}};
Signature expand_sig{"Region.expand()", 1, {"size"}};
Signature overlaps_sig{"Region.overlaps()", 1, {"other"}};
Signature contains_sig{"Region.contains()", 2, {"x", "y"}};
Signature contains_point_sig{"Region.contains_point()", 1, {"point"}};
Signature contains_region_sig{"Region.contains_region()", 1, {"other"}};
Signature translate_sig{"Region.translate()", 1, {"offset"}};
Signature clip_sig{"Region.clip()", 2, {"width", "height"}};
Signature grow_sig{"Region.grow()", 1, {"margin"}};
Signature grow_exact_sig{"Region._grow()", 1, {"margin"}};
Signature shrink_sig{"Region.shrink()", 1, {"margin"}};
Signature shrink_exact_sig{"Region._shrink()", 1, {"margin"}};
Signature intersection_sig{"Region.intersection()", 1, {"region"}};
Signature union_sig{"Region.union()", 1, {"region"}};
Signature split_sig{"Region.split()", 2, {"cut_x", "cut_y"}};
Signature split_horizontal_sig{"Region.split_horizontal()", 1, {"cut"}};
Signature split_vertical_sig{"Region.split_vertical()", 1, {"cut"}};
Signature translate_inside_sig{"Region.translate_inside()", 1, {"container", "x_axis", "y_axis"}};
Signature inflect_sig{"Region.inflect()", 0, {"x_axis", "y_axis", "margin"}};
Signature constrain_sig{"Region.constrain()", 4, {"constrain_x", "constrain_y", "margin", "container"}};

// Their keyword names are interned with the module.
Signature* const signatures[] = {
    &new_sig, &from_union_sig, &from_corners_sig, &from_offset_sig, &scroll_sig,
    &spacing_between_sig, &at_offset_sig, &crop_size_sig, &crop_size_exact_sig, &expand_sig,
    &overlaps_sig, &contains_sig, &contains_point_sig, &contains_region_sig, &translate_sig,
    &clip_sig, &grow_sig, &grow_exact_sig, &shrink_sig, &shrink_exact_sig, &intersection_sig,
    &union_sig, &split_sig, &split_horizontal_sig, &split_vertical_sig, &translate_inside_sig,
    &inflect_sig, &constrain_sig, nullptr};

// --- protocol ------------------------------------------------------------------------------

PyObject* repr(const Region& r) {
    return (AsciiText() << "Region(x=" << r.x << ", y=" << r.y << ", width=" << r.width
                        << ", height=" << r.height << ")")
        .result();
}

// A point given as a strict pair of ints or as an Offset. Why a tuple was refused does not
// matter to the callers, so its error is dropped (unless it must end the call).
Found point_of(PyObject* obj, int32_t (&point)[2]) {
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
    if (!is_instance<Region>(self)) [[unlikely]] {  // GCOVR_EXCL_START: see not_an_instance
        not_an_instance<Region>(self);
        return -1;
    }  // GCOVR_EXCL_STOP
    const Region& me = value_of<Region>(self);
    if (is_instance<Region>(item)) return op::contains_region(me, value_of<Region>(item));
    int32_t point[2];
    Found found = point_of(item, point);
    if (found != Found::yes) return found == Found::no ? 0 : -1;
    return op::contains(me, point[0], point[1]) ? 1 : 0;
}

// `region + delta` and `region - delta`: the delta is anything that unpacks to two ints, and
// its unpacking error is the answer when it does not.
template <Region (*Formula)(Region, Offset)>
PyObject* additive(PyObject* left, PyObject* right) {
    if (!is_instance<Region>(left)) return not_implemented();
    Offset delta;
    if (!Unpacked<Offset>::from(right, nullptr, delta)) return nullptr;
    return make_instance(Formula(value_of<Region>(left), delta));
}

// --- properties ----------------------------------------------------------------------------

IntPair column_span(const Region& r) { return {r.x, op::right(r)}; }
IntPair line_span(const Region& r) { return {r.y, op::bottom(r)}; }
Range column_range(const Region& r) { return {r.x, op::right(r)}; }
Range line_range(const Region& r) { return {r.y, op::bottom(r)}; }
FloatPair center(const Region& r) { return {op::center_x(r), op::center_y(r)}; }

PyObject* corners(const Region& r) {
    return number_tuple<int32_t>({r.x, r.y, op::right(r), op::bottom(r)});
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
    return bool_result(op::contains(r, p[0], p[1]));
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
    Py_ssize_t count = 0;
    Ref offending;
    op::Bounds bounds{};
    KS_BEGIN_CRITICAL_SECTION(sequence);
    count = PySequence_Fast_GET_SIZE(sequence);
    PyObject* const* items = PySequence_Fast_ITEMS(sequence);
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!is_instance<Region>(items[i])) {
            offending = Ref::borrow(items[i]);
            break;
        }
        const Region& r = value_of<Region>(items[i]);
        if (i == 0) {
            bounds = op::Bounds::of(r);
        } else {
            bounds.include(r);
        }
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
    std::optional<op::Bounds> bounds;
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
            bounds = op::Bounds::of(r);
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

// The pieces are made in tuple order, and the tuple last.
template <size_t N>
PyObject* new_regions(const Region (&pieces)[N]) {
    Ref made[N];
    for (size_t i = 0; i < N; ++i) {
        made[i] = Ref(make_instance(pieces[i]));
        if (!made[i]) return nullptr;
    }
    PyObject* tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(N)));
    if (tuple == nullptr) return nullptr;
    for (size_t i = 0; i < N; ++i) PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), made[i].release());
    return tuple;
}

PyObject* split(const Region& r, int32_t cut_x, int32_t cut_y) {
    auto q = op::split(r, cut_x, cut_y);
    return new_regions({q.top_left, q.top_right, q.bottom_left, q.bottom_right});
}

PyObject* split_vertical(const Region& r, int32_t cut) {
    auto h = op::split_vertical(r, cut);
    return new_regions({h.first, h.second});
}

PyObject* split_horizontal(const Region& r, int32_t cut) {
    auto h = op::split_horizontal(r, cut);
    return new_regions({h.first, h.second});
}

// --- registration --------------------------------------------------------------------------

constexpr int kArgs = METH_FASTCALL | METH_KEYWORDS;
constexpr int kClassArgs = METH_FASTCALL | METH_KEYWORDS | METH_CLASS;

PyMethodDef methods[] = {
    {"from_union", fastcall(class_method<from_union_sig, from_union, AnyObject>), kClassArgs,
     "from_union($cls, regions)\n--\n\n"},
    {"from_corners",
     fastcall(class_method<from_corners_sig, op::from_corners, AsCoord, AsCoord, AsCoord, AsCoord>),
     kClassArgs, "from_corners($cls, x1, y1, x2, y2)\n--\n\n"},
    {"from_offset",
     fastcall(class_method<from_offset_sig, op::from_offset, Unpacked<Offset>, Unpacked<Size>>),
     kClassArgs, "from_offset($cls, offset, size)\n--\n\n"},
    {"get_scroll_to_visible",
     fastcall(class_method<scroll_sig, op::scroll_to_visible, InstanceOf<Region>, InstanceOf<Region>,
                           AsBoolOr<false>>),
     kClassArgs, "get_scroll_to_visible($cls, window_region, region, *, top=False)\n--\n\n"},
    {"get_spacing_between",
     fastcall(method<Region, spacing_between_sig, op::spacing_between, InstanceOf<Region>>), kArgs,
     "get_spacing_between($self, region)\n--\n\n"},
    {"at_offset", fastcall(method<Region, at_offset_sig, op::at_offset, Unpacked<Offset>>), kArgs,
     "at_offset($self, offset)\n--\n\n"},
    {"crop_size", fastcall(method<Region, crop_size_sig, op::crop_size, Unpacked<Size>>), kArgs,
     "crop_size($self, size)\n--\n\n"},
    {"_crop_size", fastcall(method<Region, crop_size_exact_sig, op::crop_size, ExactTuple<Size>>), kArgs,
     "_crop_size($self, size)\n--\n\n"},
    {"expand", fastcall(method<Region, expand_sig, op::expand, ExactTuple<Size>>), kArgs,
     "expand($self, size)\n--\n\n"},
    {"overlaps", fastcall(method<Region, overlaps_sig, op::overlaps, InstanceOf<Region>>), kArgs,
     "overlaps($self, other)\n--\n\n"},
    {"contains", fastcall(method<Region, contains_sig, op::contains, AsCoord, AsCoord>), kArgs,
     "contains($self, x, y)\n--\n\n"},
    {"contains_point", fastcall(method<Region, contains_point_sig, contains_point, AnyObject>), kArgs,
     "contains_point($self, point)\n--\n\n"},
    {"contains_region",
     fastcall(method<Region, contains_region_sig, op::contains_region, InstanceOf<Region>>), kArgs,
     "contains_region($self, other)\n--\n\n"},
    {"translate", fastcall(method<Region, translate_sig, op::translate, Unpacked<Offset>>), kArgs,
     "translate($self, offset)\n--\n\n"},
    {"clip", fastcall(method<Region, clip_sig, op::clip, AsCoord, AsCoord>), kArgs,
     "clip($self, width, height)\n--\n\n"},
    {"grow", fastcall(method<Region, grow_sig, op::grow, Unpacked<Spacing>>), kArgs,
     "grow($self, margin)\n--\n\n"},
    {"_grow", fastcall(method<Region, grow_exact_sig, op::grow, ExactTuple<Spacing>>), kArgs,
     "_grow($self, margin)\n--\n\n"},
    {"shrink", fastcall(method<Region, shrink_sig, op::shrink, Unpacked<Spacing>>), kArgs,
     "shrink($self, margin)\n--\n\n"},
    {"_shrink", fastcall(method<Region, shrink_exact_sig, op::shrink, ExactTuple<Spacing>>), kArgs,
     "_shrink($self, margin)\n--\n\n"},
    {"intersection", fastcall(method<Region, intersection_sig, op::intersection, InstanceOf<Region>>), kArgs,
     "intersection($self, region)\n--\n\n"},
    {"union", fastcall(method<Region, union_sig, op::union_of, InstanceOf<Region>>), kArgs,
     "union($self, region)\n--\n\n"},
    {"split", fastcall(method<Region, split_sig, split, AsCoord, AsCoord>), kArgs,
     "split($self, cut_x, cut_y)\n--\n\n"},
    {"split_horizontal", fastcall(method<Region, split_horizontal_sig, split_horizontal, AsCoord>), kArgs,
     "split_horizontal($self, cut)\n--\n\n"},
    {"split_vertical", fastcall(method<Region, split_vertical_sig, split_vertical, AsCoord>), kArgs,
     "split_vertical($self, cut)\n--\n\n"},
    {"translate_inside",
     fastcall(method<Region, translate_inside_sig, op::translate_inside, InstanceOf<Region>, AsBoolOr<true>,
                     AsBoolOr<true>>),
     kArgs, "translate_inside($self, container, x_axis=True, y_axis=True)\n--\n\n"},
    {"inflect",
     fastcall(method<Region, inflect_sig, op::inflect, AsCoordOr<1>, AsCoordOr<1>, InstanceOrNone<Spacing>>),
     kArgs, "inflect($self, x_axis=1, y_axis=1, margin=None)\n--\n\n"},
    {"constrain",
     fastcall(method<Region, constrain_sig, op::constrain, AsText, AsText, InstanceOf<Spacing>,
                     InstanceOf<Region>>),
     kArgs, "constrain($self, constrain_x, constrain_y, margin, container)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"x", field<Region, &Region::x>, nullptr, "", nullptr},
    {"y", field<Region, &Region::y>, nullptr, "", nullptr},
    {"width", field<Region, &Region::width>, nullptr, "", nullptr},
    {"height", field<Region, &Region::height>, nullptr, "", nullptr},
    {"column_span", getter<Region, column_span>, nullptr, "", nullptr},
    {"line_span", getter<Region, line_span>, nullptr, "", nullptr},
    {"right", getter<Region, op::right>, nullptr, "", nullptr},
    {"bottom", getter<Region, op::bottom>, nullptr, "", nullptr},
    {"area", getter<Region, op::area>, nullptr, "", nullptr},
    {"offset", getter<Region, op::offset>, nullptr, "", nullptr},
    {"center", getter<Region, center>, nullptr, "", nullptr},
    {"bottom_left", getter<Region, op::bottom_left>, nullptr, "", nullptr},
    {"top_right", getter<Region, op::top_right>, nullptr, "", nullptr},
    {"bottom_right", getter<Region, op::bottom_right>, nullptr, "", nullptr},
    {"bottom_right_inclusive", getter<Region, op::bottom_right_inclusive>, nullptr, "", nullptr},
    {"size", getter<Region, op::size>, nullptr, "", nullptr},
    {"corners", getter<Region, corners>, nullptr, "", nullptr},
    {"column_range", getter<Region, column_range>, nullptr, "", nullptr},
    {"line_range", getter<Region, line_range>, nullptr, "", nullptr},
    {"reset_offset", getter<Region, op::reset_offset>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Region, new_sig>)},
    {Py_tp_hash, slot(hash<Region, geo::value_hash<Py_hash_t, Region>>)},
    {Py_tp_repr, slot(unary<Region, repr>)},
    {Py_mp_subscript, slot(subscript<Region>)},
    {Py_mp_length, slot(length<Region>)},
    {Py_nb_bool, slot(truth<Region, op::truth>)},
    {Py_sq_contains, slot(contains_item)},
    {Py_nb_add, slot(additive<op::translate>)},
    {Py_nb_subtract, slot(additive<op::translate_back>)},
    {Py_tp_richcompare, slot(compare<Region, equal_as_instance<Region>>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef region_class{
    "Region", "builtins.Region", "Region(x=0, y=0, width=0, height=0)\n--\n\n", ClassOf<Region>::index_error, sizeof(PyValue<Region>),
    slots, methods, getset, signatures, vectorcall_new<Region, new_sig>,
    subscript<Region>, sequence_item<Region>,
};

}  // namespace ks
