// The four classes as CPython heap types: instance layout, registration data, the cached type
// objects, instance creation and the instance test.
#pragma once
#include <Python.h>

#include <cstdint>
#include <cstring>

namespace ks {

// An instance is the object header followed by the plain geometry value.
template <typename V>
struct PyValue {
    PyObject_HEAD
    V value;
};

enum ClassId : int { kOffset, kSize, kRegion, kSpacing, kClassCount };

// Python-facing facts of a geometry value type (id, class name, index error); specialised in
// geometry/classes.hpp.
template <typename V>
struct ClassOf;

template <typename V>
inline constexpr int field_count = static_cast<int>(sizeof(V) / sizeof(int32_t));

// What each class unit hands to the frame for registration.
struct Signature;

struct ClassDef {
    const char* name;       // "Offset"
    const char* spec_name;  // "builtins.Offset": no module of its own, so __module__ is builtins
    const char* doc;        // the class text signature
    const char* index_error;  // the IndexError message of __getitem__
    int basicsize;
    PyType_Slot* slots;     // the class's protocol slots, ending with {0, nullptr}
    PyMethodDef* methods;
    PyGetSetDef* getset;
    Signature* const* signatures;  // every parameter description of the class, then nullptr
    vectorcallfunc vectorcall;  // constructor fast path, same results as tp_new
    binaryfunc subscript;       // the class's mp_subscript
    ssizeargfunc sq_item;       // the derived sequence slot
};

extern const ClassDef* const class_defs[kClassCount];
extern PyTypeObject* class_types[kClassCount];

// Creates (once) and returns the type object of class `id`; nullptr with an error set on failure.
PyTypeObject* create_type(int id);

// The type of class `id` when the module body did not make it (the body failed before it):
// made now, under the creation lock. When that fails too the error is printed as unraisable
// and the result is nullptr with an InternalFailure set.
PyTypeObject* type_needed(int id);

template <typename V>
inline PyTypeObject* type_of() {
    PyTypeObject* type = class_types[ClassOf<V>::id];
    if (type == nullptr) [[unlikely]] return type_needed(ClassOf<V>::id);
    return type;
}

// The classes cannot be subclassed (no Py_TPFLAGS_BASETYPE, which PyType_FromSpecWithBases also
// enforces), so "is C or a subtype of C" is exactly "is C".
template <typename V>
inline bool is_instance(PyObject* obj) {
    return Py_TYPE(obj) == class_types[ClassOf<V>::id];
}

template <typename V>
inline const V& value_of(PyObject* obj) {
    return reinterpret_cast<PyValue<V>*>(obj)->value;
}

// A new instance of `type` holding `value`; nullptr with CPython's error (MemoryError) set.
template <typename V>
inline PyObject* make_instance_of(PyTypeObject* type, const V& value) {
    // GCOVR_EXCL_BR_START: heap types always inherit tp_alloc
    allocfunc alloc = type->tp_alloc != nullptr ? type->tp_alloc : PyType_GenericAlloc;
    // GCOVR_EXCL_BR_STOP
    PyObject* obj = alloc(type, 0);
    if (obj != nullptr) [[likely]] reinterpret_cast<PyValue<V>*>(obj)->value = value;
    return obj;
}

template <typename V>
inline PyObject* make_instance(const V& value) {
    PyTypeObject* type = type_of<V>();
    if (type == nullptr) [[unlikely]] return nullptr;
    return make_instance_of(type, value);
}

// Whether iterating an instance of class `id` still means reading its fields: its __getitem__
// and __iter__ are the module's own.
inline bool iterates_as_fields(PyTypeObject* type, int id) {
    const ClassDef& def = *class_defs[id];
    return type->tp_iter == nullptr && type->tp_as_mapping->mp_subscript == def.subscript &&
           type->tp_as_sequence->sq_item == def.sq_item;
}

// The id of the class `obj` is an instance of, or -1 when it is none of the four.
inline int class_id_of(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    for (int id = 0; id < kClassCount; ++id) {
        if (type == class_types[id]) return id;
    }
    return -1;
}

// Copies the fields of `obj`, an instance of class `id`, in storage order; returns their count.
inline int copy_fields(PyObject* obj, int id, int32_t (&out)[4]) {
    const ClassDef& def = *class_defs[id];
    int size = (def.basicsize - static_cast<int>(sizeof(PyObject))) / static_cast<int>(sizeof(int32_t));
    std::memcpy(out, reinterpret_cast<char*>(obj) + sizeof(PyObject), size * sizeof(int32_t));
    return size;
}

// If `obj` is an instance of one of the four classes whose __getitem__ and __iter__ are still the
// module's own, copies its fields (in storage order) and returns their count; otherwise -1.
// Iterating such an instance would yield exactly these values, so readers may skip the
// sequence protocol.
inline int own_fields(PyObject* obj, int32_t (&out)[4]) {
    int id = class_id_of(obj);
    if (id < 0 || !iterates_as_fields(Py_TYPE(obj), id)) return -1;
    return copy_fields(obj, id, out);
}

// own_fields for a reader that wants exactly N values, small enough to inline: true when `obj`
// is such an instance with N fields. Anything else (other instances included) returns false and
// is left to the general path, which gives the same values or the same error.
template <int N>
inline bool own_values(PyObject* obj, int32_t (&out)[N]) {
    constexpr int size = static_cast<int>(sizeof(PyObject) + N * sizeof(int32_t));
    PyTypeObject* type = Py_TYPE(obj);
    for (int id = 0; id < kClassCount; ++id) {
        if (type != class_types[id]) continue;
        if (type->tp_basicsize != size || !iterates_as_fields(type, id)) return false;
        std::memcpy(out, reinterpret_cast<char*>(obj) + sizeof(PyObject), sizeof out);
        return true;
    }
    return false;
}

}  // namespace ks
