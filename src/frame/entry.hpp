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

// A result of the receiver's own class is made with the receiver's type (make_like); any other
// result by its to_python.
template <typename V, typename Result>
KS_ALWAYS_INLINE inline PyObject* result_of(PyObject* self, const Result& value) {
    if constexpr (std::is_same_v<Result, V>) {
        return make_like(self, value);
    } else {
        return to_python(value);
    }
}

// --- members with arguments ----------------------------------------------------------------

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

// Converts each argument of such a call in parameter order into `values`, reading the argument
// array itself: nothing is copied. Stops at the first failure.
template <int Given, typename... Args, size_t... I, typename Values>
KS_ALWAYS_INLINE inline bool convert_given(PyObject* const* args, std::index_sequence<I...>,
                                           Values& values) {
    return (Args::converter::from(given_or_omitted<Given, I>(args), Args::name, std::get<I>(values)) &&
            ...);
}

// Runs `run(std::integral_constant<int, K>{})` for the K in [First, Last] that equals `nargs`,
// its answer in `result`; false when no K does.
template <int First, int Last, typename Result, typename Run>
KS_ALWAYS_INLINE inline bool with_count(Py_ssize_t nargs, Result& result, Run&& run) {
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

// Whether a formula fits what its member hands it and gives back: exactly the values handed
// (no implicit conversion on the way in) and a result with a to_python of its own.
template <auto Formula, typename Handed>
inline constexpr bool kTakesExactly = std::is_same_v<typename FormulaType<decltype(Formula)>::params, Handed>;

template <auto Formula>
inline constexpr bool kGivesResult = kHasOwnResult<typename FormulaType<decltype(Formula)>::result>;

// A method (Receiver::instance: the formula takes the receiver's value first) or a class method
// (Receiver::cls: the class it is called on is ignored, since the classes have no subclasses).
// The checks sit here, in the declaration's own template, so that the compiler's first error
// names the declaration; a declaration that fails one gets no entry point, hence no second error.
template <typename V, Receiver R, Name MethodName, auto Formula, typename... Args>
struct Member {
    using Params = Parameters<V, MethodName, Args...>;
    using Handed = HandedValues<V, R == Receiver::instance, Args...>;
    static constexpr bool kArity =
        FormulaType<decltype(Formula)>::arity == std::tuple_size_v<Handed>;
    static_assert(kArity, "the formula takes one parameter per Arg, after the receiver's value for a method");
    static_assert(!kArity || kTakesExactly<Formula, Handed>,
                  "each converter's value type is exactly the formula's parameter type");
    static_assert(kGivesResult<Formula>,
                  "the formula's result type has a to_python of its own (no pointer-to-bool, no narrowing)");
    static constexpr bool kSound = kTakesExactly<Formula, Handed> && kGivesResult<Formula>;

    static constexpr FixedText doc =
        text_signature<Args...>(MethodName.text, R == Receiver::instance ? "$self" : "$cls");
    static constexpr int flags = METH_FASTCALL | METH_KEYWORDS | (R == Receiver::cls ? METH_CLASS : 0);
    static constexpr int kTotal = int{sizeof...(Args)};
    static constexpr int kPositional = count_positional<Args...>();
    static constexpr int kRequired = count_required<Args...>();

    // The receiver check of a method; a class method has none.
    KS_ALWAYS_INLINE static bool receive(PyObject* self, const V*& me) {
        if constexpr (R == Receiver::instance) {
            me = receiver<V>(self);
            return me != nullptr;
        } else {
            return true;
        }
    }

    // The formula on the converted values, made into Python objects.
    template <typename Values>
    KS_ALWAYS_INLINE static PyObject* result(PyObject* self, const V* me, const Values& values) {
        return std::apply(
            [&](const auto&... v) {
                if constexpr (R == Receiver::instance) {
                    return result_of<V>(self, Formula(*me, v...));
                } else {
                    return to_python(Formula(v...));
                }
            },
            values);
    }

    // Receiver check, conversions and formula for arguments that fill the first `Given`
    // parameters of `args`, the others omitted. The receiver is checked before the values are
    // made, so that a failed check leaves at once.
    template <int Given>
    KS_ALWAYS_INLINE static PyObject* run_given(PyObject* self, PyObject* const* args) {
        const V* me = nullptr;
        if (!receive(self, me)) [[unlikely]] return nullptr;
        std::tuple<typename Args::converter::type...> values;
        if (!convert_given<Given, Args...>(args, std::index_sequence_for<Args...>{}, values))
            return nullptr;
        return result(self, me, values);
    }

    // Binding into slots, then receiver check, conversions and formula. Every parameter given by
    // position binds to the argument array itself; keywords and other counts go through the
    // binding, which reports its errors.
    KS_ALWAYS_INLINE static PyObject* bound(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
        PyObject* storage[kMaxParams];
        PyObject* const* slots = args;
        if (!bind_vector<kTotal>(Params::signature, slots, nargs, kwnames, storage)) return nullptr;
        return run_given<kTotal>(self, slots);
    }

    KS_NOINLINE static PyObject* bound_out_of_line(PyObject* self, PyObject* const* args,
                                                   Py_ssize_t nargs, PyObject* kwnames) {
        return bound(self, args, nargs, kwnames);
    }

    static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
        if constexpr (!kSound) {
            return nullptr;  // refused by the checks above: nothing to compile
        } else if constexpr (kRequired < kTotal) {
            // Positional arguments only, as many as may be given: each count has its own path,
            // which reads the argument array as it is and knows when compiled which parameters
            // were omitted. Keywords and other counts are bound out of line.
            if (kwnames == nullptr) [[likely]] {
                auto run = [&](auto given) -> PyObject* {
                    return run_given<decltype(given)::value>(self, args);
                };
                PyObject* answer;
                // Every positional argument given is tested first: the common call.
                if (with_count<kPositional, kPositional>(nargs, answer, run) ||
                    with_count<kRequired, kPositional - 1>(nargs, answer, run)) [[likely]]
                    return answer;
            }
            return bound_out_of_line(self, args, nargs, kwnames);
        } else {
            return bound(self, args, nargs, kwnames);
        }
    }

    static PyMethodDef def() { return {MethodName.text, fastcall(call), flags, doc.text}; }
};

template <typename V, Name MethodName, auto Formula, typename... Args>
using Method = Member<V, Receiver::instance, MethodName, Formula, Args...>;
template <typename V, Name MethodName, auto Formula, typename... Args>
using ClassMethod = Member<V, Receiver::cls, MethodName, Formula, Args...>;

// --- members without arguments -------------------------------------------------------------

// The checks of a member without arguments, a base of its declaration's template (see Member
// for why there); nullary below makes them too, and has no body for a formula that fails them.
template <typename V, auto Formula>
struct NullaryChecks {
    static_assert(FormulaType<decltype(Formula)>::arity == 1,
                  "the formula of a member without arguments takes the receiver's value alone");
    static_assert(FormulaType<decltype(Formula)>::arity != 1 || kTakesExactly<Formula, std::tuple<V>>,
                  "the formula takes exactly the receiver's value type");
    static_assert(kGivesResult<Formula>,
                  "the formula's result type has a to_python of its own (no pointer-to-bool, no narrowing)");
};

template <typename V, auto Formula>
inline constexpr bool kNullarySound = kTakesExactly<Formula, std::tuple<V>> && kGivesResult<Formula>;

// Every member without arguments (property getters, METH_NOARGS methods, unary slots) is this:
// receiver check, formula, result. The C signatures differ, hence the thin adapters.
template <typename V, auto Formula>
PyObject* nullary(PyObject* self) {
    // The checks once more, for the protocol slots, whose declaration is this call; for a
    // property they were made already, and nothing is reported twice.
    static_assert(sizeof(NullaryChecks<V, Formula>) != 0);
    if constexpr (!kNullarySound<V, Formula>) {
        return nullptr;
    } else {
        const V* me = receiver<V>(self);
        if (me == nullptr) [[unlikely]] return nullptr;
        return result_of<V>(self, Formula(*me));
    }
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
struct NoArgs : NullaryChecks<V, Formula> {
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
struct Property : NullaryChecks<V, Formula> {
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
