// Offset formulas: a point or displacement (x, y).
#pragma once
#include <cmath>

#include "geometry/arith.hpp"
#include "geometry/values.hpp"

namespace geo::offset {

constexpr bool is_origin(Offset o) { return o.x == 0 && o.y == 0; }
constexpr bool truth(Offset o) { return o.x != 0 || o.y != 0; }
constexpr Offset clamped(Offset o) { return {max32(o.x, 0), max32(o.y, 0)}; }

constexpr Offset add(Offset a, Offset b) { return {add32(a.x, b.x), add32(a.y, b.y)}; }
constexpr Offset sub(Offset a, Offset b) { return {sub32(a.x, b.x), sub32(a.y, b.y)}; }
constexpr Offset neg(Offset o) { return {neg32(o.x), neg32(o.y)}; }

// o * (a, b): integer factors wrap, double factors floor and saturate.
constexpr Offset scale(Offset o, int32_t a, int32_t b) { return {mul32(o.x, a), mul32(o.y, b)}; }
inline Offset scale(Offset o, double a, double b) {
    return {floor_saturate(o.x * a), floor_saturate(o.y * b)};
}

inline Offset blend(Offset from, Offset to, double factor) {
    auto axis = [factor](int32_t s, int32_t d) {
        return floor_saturate((static_cast<double>(d) - s) * factor + s);
    };
    return {axis(from.x, to.x), axis(from.y, to.y)};
}

// The differences wrap before they become doubles.
inline double distance(Offset from, Offset to) {
    double dx = sub32(to.x, from.x);
    double dy = sub32(to.y, from.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Keeps the point in a width x height area (bounds width - 1 and height - 1, wrapping).
constexpr Offset clamp(Offset o, int32_t width, int32_t height) {
    return {clamp_to_zero_and(o.x, sub32(width, 1)), clamp_to_zero_and(o.y, sub32(height, 1))};
}

}  // namespace geo::offset
