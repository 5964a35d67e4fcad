// Copying of the four classes through copyreg's dispatch table.
#pragma once
#include <Python.h>

namespace ks {

// Makes copy.copy and copy.deepcopy work for the four classes, whose types must exist: at once
// when copyreg is loaded, otherwise as soon as it is. False, with an error set, on failure.
bool register_copying();

}  // namespace ks
