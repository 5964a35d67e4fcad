// How each geometry record appears in Python: its class id, name and index message.
#pragma once
#include "frame/types.hpp"
#include "geometry/values.hpp"

namespace ks {

// Links each C++ record to its Python class at compile time. The id indexes class_defs and
// class_types, so type_of and is_instance need only the record type to find the type object, and
// each id must match its class's place in those tables.
template <>
struct ClassOf<geo::Offset> {
    static constexpr int id = kOffset;
    static constexpr const char* name = "Offset";
    // This text differs from the one the other three classes share, and Python callers see it.
    static constexpr const char* index_error = "Offset index is out of range";
};

template <>
struct ClassOf<geo::Size> {
    static constexpr int id = kSize;
    static constexpr const char* name = "Size";
    static constexpr const char* index_error = "index out of range";
};

template <>
struct ClassOf<geo::Region> {
    static constexpr int id = kRegion;
    static constexpr const char* name = "Region";
    static constexpr const char* index_error = "index out of range";
};

template <>
struct ClassOf<geo::Spacing> {
    static constexpr int id = kSpacing;
    static constexpr const char* name = "Spacing";
    static constexpr const char* index_error = "index out of range";
};

}  // namespace ks
