// copy.copy and copy.deepcopy look a class up in copyreg's dispatch table before anything else,
// so an entry there makes the values copyable without a __reduce__ on the classes, whose
// attributes are fixed. The entry rebuilds a value from its fields: (class, fields). pickle reads
// the same table, but then has to find the class by name and cannot, since the classes report
// builtins as their module: pickling still fails, with an error that names the class.
#include "frame/copying.hpp"

#include "frame/entry.hpp"
#include "frame/portable.hpp"
#include "frame/ref.hpp"
#include "frame/types.hpp"

namespace ks {
namespace {

KS_COLD PyObject* not_a_value(PyObject* obj) {
    PyErr_Format(PyExc_TypeError, "cannot reduce '%.200s' object", Py_TYPE(obj)->tp_name);
    return nullptr;
}

PyObject* reduce_value(PyObject*, PyObject* obj) {
    int id = class_id_of(obj);
    if (id < 0) return not_a_value(obj);
    // The stored fields, whatever __getitem__ says now: the copy is the same value.
    int32_t f[4];
    PyTypeObject* type = Py_TYPE(obj);
    if (stored_fields(obj, id, f) == 2) return Py_BuildValue("(O(ii))", type, f[0], f[1]);
    return Py_BuildValue("(O(iiii))", type, f[0], f[1], f[2], f[3]);
}

PyMethodDef reduce_def = {"reduce_value", reduce_value, METH_O,
                          "The class and the fields that rebuild a geometry value (for copy)."};

}  // namespace

bool register_copying(PyObject* copyreg) {
    Ref table(PyObject_GetAttrString(copyreg, "dispatch_table"));
    if (!table) return false;
    Ref reducer(PyCFunction_NewEx(&reduce_def, nullptr, nullptr));
    if (!reducer) return false;
    for (int id = 0; id < kClassCount; ++id) {
        auto* type = reinterpret_cast<PyObject*>(class_types[id]);
        if (PyObject_SetItem(table.get(), type, reducer.get()) < 0) return false;
    }
    return true;
}

}  // namespace ks
