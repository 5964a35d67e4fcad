// The four classes as CPython heap types: instance layout, registration data, the cached type
// objects, instance creation and the instance test.
#pragma once
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/portable.hpp"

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

struct Signature;

// What each class unit hands to the frame for registration (made by describe_class in
// frame/class_def.hpp).
struct ClassDef {
    const char* name;         // "Offset"
    const char* spec_name;    // "builtins.Offset": no module of its own, so __module__ is builtins
    const char* doc;          // the class text signature
    const char* index_error;  // the IndexError message of __getitem__
    int basicsize;
    int field_count;          // coordinates after the object header
    PyType_Slot* slots;       // the class's protocol slots, ending with {0, nullptr}
    PyMethodDef* methods;
    PyGetSetDef* getset;
    // Every parameter description of the class (constructor first), then nullptr: their
    // keyword names are interned with the module.
    const Signature* const* signatures;
    newfunc tp_new;
    vectorcallfunc vectorcall;  // constructor fast path, same results as tp_new
    binaryfunc subscript;       // the class's mp_subscript
    ssizeargfunc sq_item;       // the derived sequence slot
};

KS_HIDDEN extern const ClassDef* const class_defs[kClassCount];
KS_HIDDEN extern PyTypeObject* class_types[kClassCount];

// Creates (once) and returns the type object of class `id`; nullptr with an error set on failure.
PyTypeObject* create_type(int id);

// Forgets the type objects once the runtime that made them has ended; calls no Python API.
void forget_types();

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

// A new instance of the class of `self`, an instance of V's class, holding `value`. That class's
// type object is the one `self` has (the classes have no subclasses): at hand already, so it is
// neither looked up nor tested for absence.
template <typename V>
inline PyObject* make_like(PyObject* self, const V& value) {
    return make_instance_of(Py_TYPE(self), value);
}

template <typename V>
inline PyObject* make_instance(const V& value) {
    PyTypeObject* type = type_of<V>();
    if (type == nullptr) [[unlikely]] return nullptr;
    return make_instance_of(type, value);
}

// --- reading an instance's fields directly ----------------------------------------------------

// The id of the class `obj` is an instance of, or -1 when it is none of the four.
inline int class_id_of(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    for (int id = 0; id < kClassCount; ++id) {
        if (type == class_types[id]) return id;
    }
    return -1;
}

// Copies the stored fields of `obj`, an instance of class `id`, in storage order into `out`
// (room for the class's field count); returns their count.
inline int stored_fields(PyObject* obj, int id, int32_t* out) {
    int count = class_defs[id]->field_count;
    std::memcpy(out, reinterpret_cast<char*>(obj) + sizeof(PyObject),
                static_cast<size_t>(count) * sizeof(int32_t));
    return count;
}

// Whether iterating an instance of class `id` yields exactly its stored fields: its
// __getitem__ and __iter__ are still the module's own.
inline bool iterates_as_fields(PyTypeObject* type, const ClassDef& def) {
    return type->tp_iter == nullptr && type->tp_as_mapping->mp_subscript == def.subscript &&
           type->tp_as_sequence->sq_item == def.sq_item;
}

// The sequence slots of the class of V (frame/protocol.hpp).
template <typename V>
PyObject* subscript(PyObject* self, PyObject* key);
template <typename V>
PyObject* sequence_item(PyObject* self, Py_ssize_t i);

// iterates_as_fields for the class of V, known when compiled: the slots are compared with the
// module's own functions directly, not with the ones its registration table holds.
template <typename V>
KS_ALWAYS_INLINE inline bool iterates_as_fields(PyTypeObject* type) {
    return type->tp_iter == nullptr && type->tp_as_mapping->mp_subscript == &subscript<V> &&
           type->tp_as_sequence->sq_item == &sequence_item<V>;
}

// If `obj`, an instance of the class of V, iterates as its stored fields, copies them into
// `out` and returns true.
template <typename V, size_t N>
KS_ALWAYS_INLINE inline bool read_instance(PyObject* obj, int32_t (&out)[N]) {
    static_assert(static_cast<size_t>(field_count<V>) <= N);
    if (!iterates_as_fields<V>(Py_TYPE(obj))) return false;
    std::memcpy(out, &value_of<V>(obj), sizeof(V));
    return true;
}

// If iterating `obj` would yield exactly its stored fields -- it is an instance of one of the
// four classes whose __getitem__ and __iter__ are still the module's own -- and it has at most
// N of them, copies them into `out` and returns their count; otherwise -1. Readers of pairs and
// quads then skip the sequence protocol; anything else is left to it, which gives the same
// values or the same error.
template <size_t N>
KS_ALWAYS_INLINE inline int read_fields(PyObject* obj, int32_t (&out)[N]) {
    int id = class_id_of(obj);
    if (id < 0) return -1;
    const ClassDef& def = *class_defs[id];
    if (def.field_count > int{N} || !iterates_as_fields(Py_TYPE(obj), def)) return -1;
    return stored_fields(obj, id, out);
}

}  // namespace ks
