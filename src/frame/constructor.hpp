// The constructor every class shares: one coordinate parameter per field, in storage order,
// each 0 when omitted. tp_new and the vectorcall entry run the same `construct`, so both give
// the same results and messages.
#pragma once
#include <Python.h>

#include <utility>

#include "frame/bind.hpp"
#include "frame/converters.hpp"
#include "frame/declare.hpp"
#include "frame/types.hpp"

namespace ks {

// The type's call through tp_new and tp_init, for when __new__ was replaced from Python.
PyObject* generic_type_call(PyObject* type, PyObject* const* args, size_t nargsf, PyObject* kwnames);

// The second half of the type's call for a class given an __init__ from Python: calls it on the
// new `obj` with the call's arguments; `obj` on success, else nullptr (and `obj` released).
PyObject* call_replaced_init(PyObject* obj, PyObject* const* args, size_t nargsf, PyObject* kwnames);

template <typename V, Name... Fields>
struct Constructor {
    static_assert(sizeof...(Fields) == field_count<V>, "a constructor takes one parameter per field");
    using Params = Parameters<V, "__new__", Arg<Fields, AsCoordOr<0>>...>;
    // The class doc: "Region(x=0, y=0, width=0, height=0)\n--\n\n".
    static constexpr FixedText doc = text_signature<Arg<Fields, AsCoordOr<0>>...>(ClassOf<V>::name, nullptr);

    // Nothing is allocated before every argument has been converted. `AllGiven`: every slot
    // holds an argument, so none is tested for an omitted one. The fields are converted one by
    // one, written out: a loop around the slow path's call is not unrolled, and would step a
    // counter and load each field's name on every call.
    template <bool AllGiven = false>
    KS_ALWAYS_INLINE static PyObject* construct(PyTypeObject* type, PyObject* const* slots) {
        int32_t f[field_count<V>];
        auto field = [&](int i) {
            const char* name = Params::signature.names[i];
            return AllGiven ? AsCoord::from(slots[i], name, f[i]) : AsCoordOr<0>::from(slots[i], name, f[i]);
        };
        bool converted = [&]<size_t... I>(std::index_sequence<I...>) {
            return (field(int{I}) && ...);
        }(std::make_index_sequence<size_t{field_count<V>}>{});
        if (!converted) return nullptr;
        return make_instance_of(type, from_fields<V>(f));
    }

    // The usual keyword call: some fields by position, then keywords that name later fields in
    // field order, each an interned name matched by pointer. It binds here, to no less than the
    // general binding would (every parameter is a field with a default, so nothing can be
    // missing); any other call returns false and is left to the general binding, which reports
    // what is wrong with it.
    KS_ALWAYS_INLINE static bool keywords_in_order(PyObject* const* args, Py_ssize_t nargs,
                                                   PyObject* kwnames, PyObject** slots) {
        constexpr int n = field_count<V>;
        if (kwnames == nullptr || nargs > n) return false;
        PyObject* const* names = Params::signature.interned;
        // Written out, as the compiler keeps this loop rolled: a counter step and test per field.
        [&]<size_t... I>(std::index_sequence<I...>) {
            // GCOVR_EXCL_BR_START: each test is taken both ways only by some field counts
            ((slots[I] = static_cast<Py_ssize_t>(I) < nargs ? args[I] : nullptr), ...);
            // GCOVR_EXCL_BR_STOP
        }(std::make_index_sequence<size_t{n}>{});
        Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
        int next = static_cast<int>(nargs);
        for (Py_ssize_t k = 0; k < count; ++k) {
            PyObject* name = PyTuple_GET_ITEM(kwnames, k);
            while (next < n && names[next] != name) ++next;
            if (next == n) return false;
            slots[next++] = args[nargs + k];
        }
        return true;
    }

    static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        PyObject* slots[kMaxParams];
        if (!bind_tuple(Params::signature, args, kwargs, slots)) return nullptr;
        return construct(type, slots);
    }

    static PyObject* vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf,
                                PyObject* kwnames) {
        auto* type = reinterpret_cast<PyTypeObject*>(callable);
        if (type->tp_new != tp_new) [[unlikely]]
            return generic_type_call(callable, args, nargsf, kwnames);
        Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
        PyObject* storage[kMaxParams];
        PyObject* const* slots = args;
        PyObject* obj;
        // Every field given by position: the argument array is the binding.
        if (nargs == field_count<V> && kwnames == nullptr) [[likely]] {
            obj = construct<true>(type, args);
        } else {
            if (keywords_in_order(args, nargs, kwnames, storage)) {
                slots = storage;
            } else if (!bind_vector<field_count<V>>(Params::signature, slots, nargs, kwnames, storage)) {
                return nullptr;
            }
            obj = construct(type, slots);
        }
        // Read after construction, as the type call reads it after tp_new: an argument's
        // __index__ may have given the class an __init__ meanwhile.
        if (obj != nullptr && type->tp_init != PyBaseObject_Type.tp_init) [[unlikely]]
            return call_replaced_init(obj, args, nargsf, kwnames);
        return obj;
    }
};

}  // namespace ks
