/*
 * Out-of-line paths behind the entry points: some set the Python error for a failed step, one
 * answers != by inverting ==, and one turns a vectorcall into an ordinary type call.
 */
#include "frame/entry.hpp"

#include "frame/ref.hpp"

namespace ks {

void set_named_cast_error(PyObject* obj, const char* target, const char* name) {
    // The cast error must be set first, since the wrapping rewords the pending error with the
    // parameter name.
    set_cast_error(obj, target);
    wrap_argument_error(name);
}

void set_index_error(int id, const char* message) {
    static PyObject* messages[kClassCount] = {};  // kept for the life of the process
    // The first message given for an id is cached and raised from then on, so each id needs one
    // fixed text.
    if (messages[id] == nullptr) {
        messages[id] = PyUnicode_InternFromString(message);
        if (messages[id] == nullptr) {
            // Drops the interning error so that the caller still sees an IndexError; the next call
            // tries interning again.
            PyErr_Clear();
            set_error(PyExc_IndexError, message);
            return;
        }
    }
    PyErr_SetObject(PyExc_IndexError, messages[id]);
}

PyObject* invalid_compare_op() { panic("invalid compareop"); }

PyObject* not_equal(PyObject* self, PyObject* other) {
    Ref equal(PyObject_RichCompare(self, other, Py_EQ));
    if (!equal) return nullptr;
    int truth = PyObject_IsTrue(equal.get());
    if (truth < 0) return nullptr;
    return bool_result(truth == 0);
}

KS_COLD PyObject* generic_type_call(PyObject* type, PyObject* const* args, size_t nargsf,
                                          PyObject* kwnames) {
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    Ref tuple(PyTuple_New(nargs));
    if (!tuple) return nullptr;
    // The tuple steals a reference, but args are borrowed.
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(tuple.get(), i, Py_NewRef(args[i]));
    Ref kwargs;
    if (kwnames != nullptr && PyTuple_GET_SIZE(kwnames) > 0) {
        kwargs = Ref(PyDict_New());
        if (!kwargs) return nullptr;
        for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k) {
            // Keyword values follow the positional ones: with nargs 2, the first keyword's value
            // is args[2].
            if (PyDict_SetItem(kwargs.get(), PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0)
                return nullptr;
        }
    }
    return PyType_Type.tp_call(type, tuple.get(), kwargs.get());
}

}  // namespace ks
