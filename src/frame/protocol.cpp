#include "frame/protocol.hpp"

#include "frame/ref.hpp"

namespace ks {

namespace {
PyObject* index_messages[kClassCount] = {};  // kept for the life of the process
}  // namespace

bool make_index_messages() {
    for (int id = 0; id < kClassCount; ++id) {
        if (index_messages[id] == nullptr)
            index_messages[id] = PyUnicode_InternFromString(class_defs[id]->index_error);
        if (index_messages[id] == nullptr) return false;
    }
    return true;
}

void set_index_error(int id) { PyErr_SetObject(PyExc_IndexError, index_messages[id]); }

PyObject* invalid_compare_op() { return internal_failure("invalid compareop"); }

PyObject* not_equal(PyObject* self, PyObject* other) {
    Ref equal(PyObject_RichCompare(self, other, Py_EQ));
    if (!equal) return nullptr;
    int truth = PyObject_IsTrue(equal.get());
    if (truth < 0) return nullptr;
    return bool_result(truth == 0);
}

}  // namespace ks
