// The Region class.
#include "frame/entry.hpp"
#include "geometry/classes.hpp"

namespace ks {
namespace {

using geo::Region;

Signature new_sig{"Region.__new__()", 0, {"x", "y", "width", "height"}};

PyMethodDef methods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"x", field<Region, &Region::x>, nullptr, "", nullptr},
    {"y", field<Region, &Region::y>, nullptr, "", nullptr},
    {"width", field<Region, &Region::width>, nullptr, "", nullptr},
    {"height", field<Region, &Region::height>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Region, new_sig>)},
    {Py_mp_subscript, slot(subscript<Region>)},
    {Py_mp_length, slot(length<Region>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef region_class{
    "Region", "builtins.Region", "Region(x=0, y=0, width=0, height=0)\n--\n\n", sizeof(PyValue<Region>),
    slots, methods, getset, vectorcall_new<Region, new_sig>,
    subscript<Region>, sequence_item<Region>,
};

}  // namespace ks
