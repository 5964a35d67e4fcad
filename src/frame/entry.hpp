// Member entry points, generated for every member from its one declaration: its name, its
// formula and its parameters (each a name with a converter). Every member runs the same steps in
// the same order:
//   bind -> receiver check -> convert each argument in parameter order -> formula -> result.
// Each step reports failure by return value (the Python error set), which the entry point
// returns as its slot's error value. A formula is a plain function of geometry values; the
// result builder (to_python) turns what it returns into Python objects (a formula may also
// return a finished PyObject* for custom results).
//
// A class unit declares its members as, for example,
//   Method<Region, "clip", geometry::region::clip, Arg<"width", AsCoord>, Arg<"height", AsCoord>>
//   Property<Region, "right", geometry::region::right>
// and lists them in a MethodTable and a PropertyTable.
#pragma once
#include <Python.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "frame/bind.hpp"
#include "frame/converters.hpp"
#include "frame/declare.hpp"
#include "frame/failure.hpp"
#include "frame/portable.hpp"
#include "frame/types.hpp"

namespace ks {

template <typename Fn>
inline PyCFunction fastcall(Fn* fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}
template <typename Fn>
inline void* slot(Fn* fn) {
    return reinterpret_cast<void*>(fn);
}

// --- the receiver --------------------------------------------------------------------------
// The receiver check guards against a direct call of the C function: every call from Python
// comes through a method, getset or slot-wrapper descriptor that has checked the receiver
// already. The coverage report leaves its branches out by pattern (scripts/coverage-report.py).

// GCOVR_EXCL_START: reached only through the receiver check
template <typename V>
KS_COLD PyObject* not_an_instance(PyObject* self) {
    set_cast_error(self, ClassOf<V>::name);
    return nullptr;
}
// GCOVR_EXCL_STOP

// The value `self` holds, or nullptr (the cast error set) when it is no instance of V.
template <typename V>
KS_ALWAYS_INLINE inline const V* receiver(PyObject* self) {
    if (!is_instance<V>(self)) [[unlikely]] {
        not_an_instance<V>(self);
        return nullptr;
    }
    return &value_of<V>(self);
}

// --- members with arguments ----------------------------------------------------------------

// Converts each bound argument in parameter order, stopping at the first failure, then calls
// `call` with the converted values.
template <typename... Args, size_t... I, typename Call>
KS_ALWAYS_INLINE inline PyObject* convert_then(PyObject* const* slots, std::index_sequence<I...>,
                                               Call&& call) {
    std::tuple<typename Args::converter::type...> values;
    // The fold runs left to right and stops at the first failure.
    if (!(Args::converter::from(slots[I], Args::name, std::get<I>(values)) && ...)) return nullptr;
    return std::apply(call, values);
}

// The argument of parameter I in a call that gave the first `Given` arguments by position and
// no keywords: the argument, or nullptr (omitted) for a parameter after them. Given is known at
// compile time, so an optional converter's test for an omitted argument folds away.
template <int Given, size_t I>
KS_ALWAYS_INLINE inline PyObject* given_or_omitted(PyObject* const* args) {
    if constexpr (static_cast<int>(I) < Given) {
        return args[I];
    } else {
        return nullptr;
    }
}

// convert_then for such a call, reading the argument array itself: nothing is copied.
template <int Given, typename... Args, size_t... I, typename Call>
KS_ALWAYS_INLINE inline PyObject* convert_given_then(PyObject* const* args, std::index_sequence<I...>,
                                                     Call&& call) {
    std::tuple<typename Args::converter::type...> values;
    if (!(Args::converter::from(given_or_omitted<Given, I>(args), Args::name, std::get<I>(values)) &&
          ...))
        return nullptr;
    return std::apply(call, values);
}

// Runs `run(std::integral_constant<int, K>{})` for the K in [First, Last] that equals `nargs`;
// false when none does.
template <int First, int Last, typename Run>
KS_ALWAYS_INLINE inline bool with_count(Py_ssize_t nargs, PyObject*& result, Run&& run) {
    if constexpr (First > Last) {
        return false;
    } else {
        if (nargs == First) {
            result = run(std::integral_constant<int, First>{});
            return true;
        }
        return with_count<First + 1, Last>(nargs, result, run);
    }
}

// A method (Receiver::instance: the formula takes the receiver's value first) or a class method
// (Receiver::cls: the class it is called on is ignored, since the classes have no subclasses).
template <typename V, Receiver R, Name MethodName, auto Formula, typename... Args>
struct Member {
    using Params = Parameters<V, MethodName, Args...>;
    static constexpr FixedText doc =
        text_signature<Args...>(MethodName.text, R == Receiver::instance ? "$self" : "$cls");
    static constexpr int flags = METH_FASTCALL | METH_KEYWORDS | (R == Receiver::cls ? METH_CLASS : 0);
    static constexpr int kTotal = int{sizeof...(Args)};
    static constexpr int kPositional = count_positional<Args...>();
    static constexpr int kRequired = count_required<Args...>();

    // Receiver check, conversions (through `convert`, given the parameters in order), formula.
    template <typename Convert>
    KS_ALWAYS_INLINE static PyObject* run(PyObject* self, Convert&& convert) {
        if constexpr (R == Receiver::instance) {
            const V* me = receiver<V>(self);
            if (me == nullptr) [[unlikely]] return nullptr;
            return convert([&](const auto&... v) { return to_python(Formula(*me, v...)); });
        } else {
            return convert([&](const auto&... v) { return to_python(Formula(v...)); });
        }
    }

    static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
        auto order = std::index_sequence_for<Args...>{};
        // Positional arguments only, as many as may be given: each call count has its own path,
        // which reads the argument array as it is and knows which parameters were omitted.
        if (kwnames == nullptr) [[likely]] {
            PyObject* result;
            if (with_count<kRequired, kPositional>(nargs, result, [&](auto given) {
                    return run(self, [&](auto&& call_formula) {
                        return convert_given_then<decltype(given)::value, Args...>(args, order,
                                                                                  call_formula);
                    });
                })) [[likely]]
                return result;
        }
        // Keywords, or a count out of range: bound into slots, which report the binding errors.
        PyObject* storage[kMaxParams];
        PyObject* const* slots = args;
        if (!bind_vector<kTotal>(Params::signature, slots, nargs, kwnames, storage)) return nullptr;
        return run(self, [&](auto&& call_formula) {
            return convert_then<Args...>(slots, order, call_formula);
        });
    }

    static PyMethodDef def() { return {MethodName.text, fastcall(call), flags, doc.text}; }
};

template <typename V, Name MethodName, auto Formula, typename... Args>
using Method = Member<V, Receiver::instance, MethodName, Formula, Args...>;
template <typename V, Name MethodName, auto Formula, typename... Args>
using ClassMethod = Member<V, Receiver::cls, MethodName, Formula, Args...>;

// --- members without arguments -------------------------------------------------------------

// Every member without arguments (property getters, METH_NOARGS methods, unary slots) is this:
// receiver check, formula, result. The C signatures differ, hence the thin adapters.
template <typename V, auto Formula>
PyObject* nullary(PyObject* self) {
    const V* me = receiver<V>(self);
    if (me == nullptr) [[unlikely]] return nullptr;
    return to_python(Formula(*me));
}

template <typename V, auto Formula>
PyObject* getter(PyObject* self, void*) {
    return nullary<V, Formula>(self);
}

template <typename V, auto Formula>
PyObject* no_args(PyObject* self, PyObject*) {
    return nullary<V, Formula>(self);
}

// A METH_NOARGS method.
template <typename V, Name MethodName, auto Formula>
struct NoArgs {
    using Params = Parameters<V, MethodName>;
    static constexpr FixedText doc = text_signature<>(MethodName.text, "$self");
    static PyMethodDef def() {
        return {MethodName.text, reinterpret_cast<PyCFunction>(no_args<V, Formula>), METH_NOARGS,
                doc.text};
    }
};

// The methods of a class: the table CPython reads, and the parameter descriptions whose
// keyword names are interned with the module.
template <typename... Members>
struct MethodTable {
    static inline PyMethodDef defs[] = {Members::def()..., {nullptr, nullptr, 0, nullptr}};
    static constexpr const Signature* signatures[] = {&Members::Params::signature..., nullptr};
};

// --- properties ----------------------------------------------------------------------------

// A read-only property computed by `Formula` from the value; its doc is empty.
template <typename V, Name PropertyName, auto Formula>
struct Property {
    static PyGetSetDef def() { return {PropertyName.text, getter<V, Formula>, nullptr, "", nullptr}; }
};

template <auto Field, typename V>
constexpr int32_t field_value(const V& value) {
    return value.*Field;
}

// A stored field as a property of the same name.
template <typename V, Name FieldName, auto Field>
using FieldProperty = Property<V, FieldName, field_value<Field, V>>;

template <typename... Properties>
struct PropertyTable {
    static inline PyGetSetDef defs[] = {Properties::def()..., {nullptr, nullptr, nullptr, nullptr, nullptr}};
};

}  // namespace ks
