// The Spacing class.
#include "frame/entry.hpp"
#include "geometry/classes.hpp"

namespace ks {
namespace {

using geo::Spacing;

Signature new_sig{"Spacing.__new__()", 0, {"top", "right", "bottom", "left"}};

PyMethodDef methods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"top", field<Spacing, &Spacing::top>, nullptr, "", nullptr},
    {"right", field<Spacing, &Spacing::right>, nullptr, "", nullptr},
    {"bottom", field<Spacing, &Spacing::bottom>, nullptr, "", nullptr},
    {"left", field<Spacing, &Spacing::left>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Spacing, new_sig>)},
    {Py_mp_subscript, slot(subscript<Spacing>)},
    {Py_mp_length, slot(length<Spacing>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef spacing_class{
    "Spacing", "builtins.Spacing", "Spacing(top=0, right=0, bottom=0, left=0)\n--\n\n", sizeof(PyValue<Spacing>),
    slots, methods, getset, vectorcall_new<Spacing, new_sig>,
    subscript<Spacing>, sequence_item<Spacing>,
};

}  // namespace ks
