/*
 * Turns a vectorcall's flat argument array back into the tuple and dict that tp_call and tp_init
 * take, for types whose construction was changed from Python.
 */
#include "frame/constructor.hpp"

#include "frame/ref.hpp"

namespace ks {

namespace {

// The call's arguments as the type call's argument tuple and keyword dict (empty when none).
bool as_tuple_and_dict(PyObject* const* args, size_t nargsf, PyObject* kwnames, Ref& tuple,
                       Ref& kwargs) {
    // Masks off the offset flag that nargsf may carry beside the count.
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    tuple = Ref(PyTuple_New(nargs));
    if (!tuple) return false;
    // SET_ITEM steals a reference and the arguments are borrowed, hence the new one.
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(tuple.get(), i, Py_NewRef(args[i]));
    // GCOVR_EXCL_BR_START: CPython passes no kwnames rather than an empty tuple
    if (kwnames == nullptr || PyTuple_GET_SIZE(kwnames) == 0) return true;
    // GCOVR_EXCL_BR_STOP
    kwargs = Ref(PyDict_New());
    if (!kwargs) return false;
    for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k) {
        // Keyword values follow the positional ones: with nargs 2, the first is args[2].
        if (PyDict_SetItem(kwargs.get(), PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0)
            return false;
    }
    return true;
}

}  // namespace

KS_COLD PyObject* generic_type_call(PyObject* type, PyObject* const* args, size_t nargsf,
                                          PyObject* kwnames) {
    Ref tuple, kwargs;
    if (!as_tuple_and_dict(args, nargsf, kwnames, tuple, kwargs)) return nullptr;
    // Called directly, because PyObject_Call would pick the type's vectorcall again and recurse.
    return PyType_Type.tp_call(type, tuple.get(), kwargs.get());
}

KS_COLD PyObject* call_replaced_init(PyObject* obj, PyObject* const* args, size_t nargsf,
                                           PyObject* kwnames) {
    // Owns `obj` from here, so each failure return releases it.
    Ref instance(obj);
    Ref tuple, kwargs;
    if (!as_tuple_and_dict(args, nargsf, kwnames, tuple, kwargs)) return nullptr;
    if (Py_TYPE(obj)->tp_init(obj, tuple.get(), kwargs.get()) < 0) return nullptr;
    return instance.release();
}

}  // namespace ks
