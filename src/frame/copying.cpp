// copy.copy and copy.deepcopy look a class up in copyreg's dispatch table before anything else,
// so an entry there makes the values copyable without a __reduce__ on the classes, whose
// attributes are fixed. The entry rebuilds a value from its fields: (class, fields). pickle reads
// the same table, but then has to find the class by name and cannot, since the classes report
// builtins as their module: pickling still fails, with an error that names the class.
//
// Importing copyreg for this would nearly double the cost of importing the module in a fresh
// interpreter, and nothing can copy before copyreg is loaded (copy and pickle import it). So
// when it is not loaded yet, a hook at the front of sys.meta_path waits for its import: it hands
// the import system copyreg's own spec with itself as the loader, runs the real loader, fills
// the table, puts the real loader back and is gone (not before: a failed import of copyreg
// gets the same treatment on its next try).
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

PyObject* reduce_value(PyObject*, PyObject* obj) noexcept {
    return guard<PyObject*>(nullptr, [&]() -> PyObject* {
        int id = class_id_of(obj);
        if (id < 0) return not_a_value(obj);
        // The stored fields, whatever __getitem__ says now: the copy is the same value.
        int32_t f[4];
        PyTypeObject* type = Py_TYPE(obj);
        if (copy_fields(obj, id, f) == 2) return Py_BuildValue("(O(ii))", type, f[0], f[1]);
        return Py_BuildValue("(O(iiii))", type, f[0], f[1], f[2], f[3]);
    });
}

PyMethodDef reduce_def = {"reduce_value", reduce_value, METH_O,
                          "The class and the fields that rebuild a geometry value (for copy)."};

bool fill_dispatch_table(PyObject* copyreg) {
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

// --- the hook that waits for copyreg ---------------------------------------------------------
// A bare module object serves as its namespace: find_spec, create_module and exec_module, bound
// to it, and `loader`, copyreg's real loader once it has been found.

const char kCopyreg[] = "copyreg";

bool leave_meta_path(PyObject* hook) {
    PyObject* meta_path = PySys_GetObject("meta_path");  // borrowed
    if (meta_path == nullptr || !PyList_Check(meta_path)) return true;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(meta_path); ++i) {
        if (PyList_GET_ITEM(meta_path, i) == hook) return PySequence_DelItem(meta_path, i) == 0;
    }
    return true;
}

// What the other finders of sys.meta_path say of `name`, in order, as the import system asks.
PyObject* spec_from_other_finders(PyObject* hook, PyObject* const* args, Py_ssize_t nargs) {
    PyObject* meta_path = PySys_GetObject("meta_path");
    if (meta_path == nullptr) Py_RETURN_NONE;
    Ref finders(PySequence_List(meta_path));
    if (!finders) return nullptr;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(finders.get()); ++i) {
        PyObject* finder = PyList_GET_ITEM(finders.get(), i);
        if (finder == hook) continue;
        Ref find_spec(PyObject_GetAttrString(finder, "find_spec"));
        if (!find_spec) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
            PyErr_Clear();
            continue;
        }
        Ref spec(PyObject_Vectorcall(find_spec.get(), args, static_cast<size_t>(nargs), nullptr));
        if (!spec || spec.get() != Py_None) return spec.release();
    }
    Py_RETURN_NONE;
}

// find_spec(name, path, target=None): None for every module but copyreg.
PyObject* hook_find_spec(PyObject* hook, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 1 || nargs > 3) {
        PyErr_SetString(PyExc_TypeError, "find_spec() takes from 1 to 3 arguments");
        return nullptr;
    }
    if (!PyUnicode_Check(args[0]) || PyUnicode_CompareWithASCIIString(args[0], kCopyreg) != 0)
        Py_RETURN_NONE;
    Ref spec(spec_from_other_finders(hook, args, nargs));
    if (!spec || spec.get() == Py_None) return spec.release();
    Ref loader(PyObject_GetAttrString(spec.get(), "loader"));
    if (!loader || PyObject_SetAttrString(hook, "loader", loader.get()) < 0 ||
        PyObject_SetAttrString(spec.get(), "loader", hook) < 0)
        return nullptr;
    return spec.release();
}

// Every loader with exec_module has create_module too: the import system insists on it.
PyObject* hook_create_module(PyObject* hook, PyObject* spec) {
    Ref loader(PyObject_GetAttrString(hook, "loader"));
    if (!loader) return nullptr;
    return PyObject_CallMethod(loader.get(), "create_module", "O", spec);
}

PyObject* hook_exec_module(PyObject* hook, PyObject* module) {
    Ref loader(PyObject_GetAttrString(hook, "loader"));
    if (!loader) return nullptr;
    Ref done(PyObject_CallMethod(loader.get(), "exec_module", "O", module));
    if (!done) return nullptr;
    Ref spec(PyObject_GetAttrString(module, "__spec__"));
    // Until the table is filled the hook stays: a failed import of copyreg is tried again.
    if (!spec || PyObject_SetAttrString(spec.get(), "loader", loader.get()) < 0 ||
        PyObject_SetAttrString(module, "__loader__", loader.get()) < 0 ||
        !fill_dispatch_table(module) || !leave_meta_path(hook))
        return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef hook_methods[] = {
    {"find_spec", fastcall(hook_find_spec), METH_FASTCALL, nullptr},
    {"create_module", hook_create_module, METH_O, nullptr},
    {"exec_module", hook_exec_module, METH_O, nullptr},
};

bool wait_for_copyreg() {
    PyObject* meta_path = PySys_GetObject("meta_path");
    if (meta_path == nullptr || !PyList_Check(meta_path)) {
        // An import system without a list of finders: copyreg is then simply loaded now.
        Ref copyreg(PyImport_ImportModule(kCopyreg));
        return copyreg && fill_dispatch_table(copyreg.get());
    }
    Ref hook(PyModule_New("kestrum_speedups copyreg hook"));
    if (!hook) return false;
    for (PyMethodDef& def : hook_methods) {
        Ref method(PyCFunction_NewEx(&def, hook.get(), nullptr));
        if (!method || PyObject_SetAttrString(hook.get(), def.ml_name, method.get()) < 0) return false;
    }
    return PyList_Insert(meta_path, 0, hook.get()) == 0;
}

}  // namespace

bool register_copying() {
    Ref name(PyUnicode_FromString(kCopyreg));
    if (!name) return false;
    Ref copyreg(PyImport_GetModule(name.get()));
    if (copyreg) return fill_dispatch_table(copyreg.get());
    return !PyErr_Occurred() && wait_for_copyreg();
}

}  // namespace ks
