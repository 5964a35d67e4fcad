#include "frame/types.hpp"

#include "frame/failure.hpp"
#include "frame/portable.hpp"

namespace ks {

extern const ClassDef offset_class, size_class, region_class, spacing_class;

const ClassDef* const class_defs[kClassCount] = {&offset_class, &size_class, &region_class,
                                                 &spacing_class};
PyTypeObject* class_types[kClassCount] = {};

namespace {

// Out of line, so that the common path of dealloc needs no stack frame for the message.
// GCOVR_EXCL_START: a heap type always inherits tp_free from object
KS_COLD KS_NOINLINE void report_missing_tp_free() {
    // Cannot be raised from a destructor: report it as unraisable.
    internal_failure("PyBaseObject_Type should have tp_free");
    PyErr_WriteUnraisable(nullptr);
}

void dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    if (type->tp_free == nullptr) [[unlikely]] {
        report_missing_tp_free();
        return;
    }  // GCOVR_EXCL_STOP
    type->tp_free(self);
    Py_DECREF(type);  // every instance holds a reference to its heap type
}

constexpr int kFrameSlots = 7;  // doc, new, methods, getset, base, dealloc, sq_item
constexpr int kMaxSlots = 32;

}  // namespace

PyTypeObject* create_type(int id) {
    if (class_types[id] != nullptr) return class_types[id];
    const ClassDef& def = *class_defs[id];

    PyType_Slot slots[kMaxSlots + kFrameSlots + 1];
    int n = 0;
    slots[n++] = {Py_tp_doc, const_cast<char*>(def.doc)};
    slots[n++] = {Py_tp_new, reinterpret_cast<void*>(def.tp_new)};
    // GCOVR_EXCL_BR_START: no class has kMaxSlots slots; the bound only keeps the array safe
    for (PyType_Slot* s = def.slots; s->slot != 0 && n < kMaxSlots; ++s) slots[n++] = *s;
    // GCOVR_EXCL_BR_STOP
    slots[n++] = {Py_tp_methods, def.methods};
    slots[n++] = {Py_tp_getset, def.getset};
    slots[n++] = {Py_tp_base, &PyBaseObject_Type};
    slots[n++] = {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)};
    slots[n++] = {Py_sq_item, reinterpret_cast<void*>(def.sq_item)};
    slots[n] = {0, nullptr};

    PyType_Spec spec{def.spec_name, def.basicsize, 0, Py_TPFLAGS_DEFAULT, slots};
    PyObject* type = PyType_FromSpec(&spec);
    if (type == nullptr) {
        ensure_error_set();
        return nullptr;
    }
    auto* type_object = reinterpret_cast<PyTypeObject*>(type);
    // Constructor calls skip the argument tuple; the entry falls back to the generic call when
    // __new__ or __init__ are replaced from Python.
    type_object->tp_vectorcall = def.vectorcall;
    class_types[id] = type_object;
    return type_object;
}

void forget_types() {
    for (PyTypeObject*& type : class_types) type = nullptr;
}

}  // namespace ks
