// Coordinate arithmetic. Coordinates are signed 32-bit values and every sum, difference,
// product and negation wraps modulo 2^32. The work is done in uint32_t, where wrapping is
// defined, and converted back (a modular conversion since C++20), so no signed overflow occurs.
#pragma once
#include <cmath>
#include <cstdint>

namespace geo {

constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

constexpr int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
constexpr int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }

// Limits v to the closed range between 0 and bound, whichever is smaller being the lower end.
constexpr int32_t clamp_to_zero_and(int32_t v, int32_t bound) {
    return bound >= 0 ? (v < 0 ? 0 : min32(v, bound)) : (v < bound ? bound : min32(v, 0));
}

// The floor-and-saturate rule for a double that becomes a coordinate.
inline int32_t floor_saturate(double v) {
    double f = std::floor(v);
    if (std::isnan(f)) return 0;
    if (f <= -2147483648.0) return INT32_MIN;
    if (f >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(f);
}

}  // namespace geo
