// The Size class.
#include "frame/entry.hpp"
#include "geometry/classes.hpp"

namespace ks {
namespace {

using geo::Size;

Signature new_sig{"Size.__new__()", 0, {"width", "height"}};

PyMethodDef methods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {"width", field<Size, &Size::width>, nullptr, "", nullptr},
    {"height", field<Size, &Size::height>, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, slot(new_slot<Size, new_sig>)},
    {Py_mp_subscript, slot(subscript<Size>)},
    {Py_mp_length, slot(length<Size>)},
    {0, nullptr},
};

}  // namespace

extern const ClassDef size_class{
    "Size", "builtins.Size", "Size(width=0, height=0)\n--\n\n", sizeof(PyValue<Size>),
    slots, methods, getset, vectorcall_new<Size, new_sig>,
    subscript<Size>, sequence_item<Size>,
};

}  // namespace ks
