#include "frame/protocol.hpp"

#include "frame/ref.hpp"

namespace ks {

namespace {
// (message,) of each class, kept for the life of the runtime. A tuple is immutable, so every
// IndexError may share it as its `.args`.
PyObject* index_args[kClassCount] = {};
}  // namespace

bool make_index_messages() {
    for (int id = 0; id < kClassCount; ++id) {
        if (index_args[id] != nullptr) continue;
        Ref message(PyUnicode_InternFromString(class_defs[id]->index_error));
        if (!message) return false;
        index_args[id] = PyTuple_Pack(1, message.get());
        if (index_args[id] == nullptr) return false;
    }
    return true;
}

void forget_index_messages() {
    for (PyObject*& args : index_args) args = nullptr;
}

// A tuple as the value makes CPython call IndexError(*value), which keeps that tuple as `.args`.
void set_index_error(int id) { PyErr_SetObject(PyExc_IndexError, index_args[id]); }

// GCOVR_EXCL_START: unreachable while assigning __getitem__ replaces sq_item (protocol.hpp)
PyObject* item_through_getitem(PyObject* self, Py_ssize_t i) {
    PyObject* key = PyLong_FromSsize_t(i);
    if (key == nullptr) return nullptr;
    PyObject* result = PyObject_GetItem(self, key);
    Py_DECREF(key);
    return result;
}
// GCOVR_EXCL_STOP

PyObject* invalid_compare_op() { return internal_failure("invalid compareop"); }

PyObject* not_equal(PyObject* self, PyObject* other) {
    Ref equal(PyObject_RichCompare(self, other, Py_EQ));
    if (!equal) return nullptr;
    int truth = PyObject_IsTrue(equal.get());
    if (truth < 0) return nullptr;
    return bool_result(truth == 0);
}

}  // namespace ks
