// The four plain records, fields in storage order. No record has an invariant: zero and negative
// values are stored unchanged and every formula takes them as they are.
#pragma once
#include <cstdint>

namespace geo {

struct Offset {
    int32_t x, y;
};

struct Size {
    int32_t width, height;
};

struct Region {
    int32_t x, y, width, height;
};

struct Spacing {
    int32_t top, right, bottom, left;
};

}  // namespace geo
