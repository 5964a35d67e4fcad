// The pieces of a member's declaration that are known at compile time: its name, its
// parameters (each a name with a converter, which knows the default), and what is made of them
// (the full name that starts every binding message, and the text signature that CPython turns
// into __text_signature__). One declaration gives all of them, so they cannot disagree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "frame/bind.hpp"
#include "frame/types.hpp"

namespace ks {

// A string literal as a template argument: Name<6>{"width"}.
template <size_t N>
struct Name {
    char text[N] = {};
    constexpr Name(const char (&literal)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = literal[i];
    }
};

// A parameter: its name, the converter of its argument, and whether it can only be given by
// keyword. It is optional when its converter has a `default_text`.
template <Name N, typename Conv, bool KeywordOnly = false>
struct Arg {
    static constexpr const char* name = N.text;
    using converter = Conv;
    static constexpr bool keyword_only = KeywordOnly;
    static constexpr bool required = !requires { Conv::default_text; };
};

template <Name N, typename Conv>
using KeywordArg = Arg<N, Conv, true>;

// Texts made at compile time, of a fixed capacity; going beyond it does not compile.
struct FixedText {
    static constexpr size_t kCapacity = 192;
    char text[kCapacity] = {};
    size_t size = 0;

    constexpr FixedText& operator<<(const char* piece) {
        while (*piece != '\0') text[size++] = *piece++;
        return *this;
    }
};

// The decimal text of a default value.
template <int32_t Value>
inline constexpr FixedText kDecimal = [] {
    FixedText t;
    char digits[12] = {};
    int count = 0;
    uint32_t magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (Value < 0) t << "-";
    while (count > 0) {
        char digit[2] = {digits[--count], '\0'};
        t << digit;
    }
    return t;
}();

// How the receiver is written in a text signature, and whether it is passed to the formula.
enum class Receiver { instance, cls };

// "Region.clip()": the start of every binding message.
template <Name Method>
constexpr FixedText full_name(const char* class_name) {
    FixedText t;
    t << class_name << "." << Method.text << "()";
    return t;
}

// "name(receiver, a, b=default, *, c=default)\n--\n\n", or "Class(a=0, b=0)\n--\n\n" for a
// class doc (no receiver written).
template <typename... Args>
constexpr FixedText text_signature(const char* name, const char* receiver) {
    FixedText t;
    t << name << "(";
    bool first = true;
    [[maybe_unused]] bool star_written = false;
    auto separate = [&] {
        if (!first) t << ", ";
        first = false;
    };
    if (receiver != nullptr) {
        separate();
        t << receiver;
    }
    (
        [&] {
            if (Args::keyword_only && !star_written) {
                separate();
                t << "*";
                star_written = true;
            }
            separate();
            t << Args::name;
            if constexpr (!Args::required) t << "=" << Args::converter::default_text;
        }(),
        ...);
    t << ")\n--\n\n";
    return t;
}

// What a declaration must satisfy, checked where it is written.
template <typename... Args>
constexpr bool required_come_first() {
    [[maybe_unused]] bool optional_seen = false;
    bool ok = true;
    ((ok = ok && !(Args::required && optional_seen), optional_seen = optional_seen || !Args::required),
     ...);
    return ok;
}

template <typename... Args>
constexpr bool keyword_only_come_last() {
    [[maybe_unused]] bool keyword_seen = false;
    bool ok = true;
    ((ok = ok && !(!Args::keyword_only && keyword_seen),
      keyword_seen = keyword_seen || Args::keyword_only),
     ...);
    return ok;
}

constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Every name is non-empty and differs from the others: binding matches keywords by name, and
// inspect.signature refuses a repeated one.
template <typename... Args>
constexpr bool names_are_distinct() {
    const char* names[] = {Args::name..., nullptr};
    for (size_t i = 0; i < sizeof...(Args); ++i) {
        if (names[i][0] == '\0') return false;
        for (size_t j = 0; j < i; ++j)
            if (same_text(names[i], names[j])) return false;
    }
    return true;
}

template <typename... Args>
constexpr int count_positional() {
    return ((Args::keyword_only ? 0 : 1) + ... + 0);
}

template <typename... Args>
constexpr int count_required() {
    return ((Args::required ? 1 : 0) + ... + 0);
}

// The parameter description of a member declared with Args, and the interned names it binds
// keywords with (made with the module, see intern_parameter_names).
template <typename V, Name Method, typename... Args>
struct Parameters {
    static_assert(sizeof...(Args) <= kMaxParams, "a member takes at most kMaxParams parameters");
    static_assert(required_come_first<Args...>(), "required parameters come before optional ones");
    static_assert(keyword_only_come_last<Args...>(), "keyword-only parameters come last");
    static_assert(count_required<Args...>() <= count_positional<Args...>(),
                  "keyword-only parameters are optional");
    static_assert(names_are_distinct<Args...>(), "parameter names are non-empty and distinct");

    static constexpr FixedText name = full_name<Method>(ClassOf<V>::name);
    static inline PyObject* interned[kMaxParams] = {};
    // Too many names for the description: the check above says so, and it stays the only error.
    static constexpr Signature signature = [] {
        if constexpr (sizeof...(Args) <= kMaxParams) {
            return Signature{name.text, count_positional<Args...>(), count_required<Args...>(),
                             int{sizeof...(Args)}, {Args::name...}, interned};
        } else {
            return Signature{name.text, 0, 0, 0, {}, interned};
        }
    }();
};

// What a formula takes and gives. Formulas are plain functions, named by pointer.
template <typename F>
struct FormulaType;

template <typename Result, typename... Params>
struct FormulaType<Result (*)(Params...)> {
    using result = Result;
    using params = std::tuple<std::remove_cvref_t<Params>...>;
    static constexpr size_t arity = sizeof...(Params);
};

template <typename Result, typename... Params>
struct FormulaType<Result (*)(Params...) noexcept> : FormulaType<Result (*)(Params...)> {};

// The values a member hands its formula: the receiver's (for a method), then each converter's.
template <typename V, bool WithReceiver, typename... Args>
using HandedValues = std::conditional_t<WithReceiver, std::tuple<V, typename Args::converter::type...>,
                                        std::tuple<typename Args::converter::type...>>;

}  // namespace ks
