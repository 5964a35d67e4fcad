// Copying of the four classes through copyreg's dispatch table.
#pragma once
#include <Python.h>

namespace ks {

// Makes copy.copy and copy.deepcopy work for the four classes, whose types must exist, by
// filling the dispatch table of `copyreg`. False, with an error set, on failure.
bool register_copying(PyObject* copyreg);

}  // namespace ks
