// What a class unit includes: the member declarations, the shared constructor and protocol
// slots, and describe_class, which turns them into the ClassDef the frame registers.
#pragma once
#include <Python.h>

#include "frame/constructor.hpp"
#include "frame/declare.hpp"
#include "frame/entry.hpp"
#include "frame/protocol.hpp"
#include "frame/types.hpp"

namespace ks {

template <typename V>
inline constexpr FixedText kSpecName = [] {
    FixedText t;
    t << "builtins." << ClassOf<V>::name;
    return t;
}();

// The parameter descriptions of the constructor and of the methods, then nullptr.
template <typename New, typename Methods, size_t... I>
constexpr auto all_signatures(std::index_sequence<I...>) {
    struct List {
        const Signature* items[sizeof...(I) + 2];
    };
    return List{{&New::Params::signature, Methods::signatures[I]..., nullptr}};
}

template <typename V, typename New, typename Methods>
inline constexpr auto kSignatures = all_signatures<New, Methods>(
    std::make_index_sequence<std::size(Methods::signatures) - 1>{});

// The registration of the class that holds values of type V.
template <typename V, typename New, typename Methods, typename Properties>
constexpr ClassDef describe_class(PyType_Slot* slots) {
    return ClassDef{
        ClassOf<V>::name,
        kSpecName<V>.text,
        New::doc.text,
        ClassOf<V>::index_error,
        static_cast<int>(sizeof(PyValue<V>)),
        field_count<V>,
        slots,
        Methods::defs,
        Properties::defs,
        kSignatures<V, New, Methods>.items,
        New::tp_new,
        New::vectorcall,
        subscript<V>,
        sequence_item<V>,
    };
}

}  // namespace ks
