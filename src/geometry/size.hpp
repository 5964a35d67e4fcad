// Size formulas: a width and a height in cells.
#pragma once

#include "geometry/arith.hpp"
#include "geometry/values.hpp"

namespace geo::size {

// The product wraps, so a 65536 x 65536 size has area 0.
constexpr int32_t area(Size s) { return mul32(s.width, s.height); }
constexpr bool truth(Size s) { return area(s) != 0; }

constexpr Region region(Size s) { return {0, 0, s.width, s.height}; }

constexpr Size with_width(Size s, int32_t width) { return {width, s.height}; }
constexpr Size with_height(Size s, int32_t height) { return {s.width, height}; }

constexpr bool contains(Size s, int32_t x, int32_t y) {
    return 0 <= x && x < s.width && 0 <= y && y < s.height;
}

constexpr Size add(Size s, int32_t w, int32_t h) { return {add32(s.width, w), add32(s.height, h)}; }
constexpr Size sub(Size s, int32_t w, int32_t h) { return {sub32(s.width, w), sub32(s.height, h)}; }

// Keeps the point in the area (bounds width - 1 and height - 1, wrapping).
constexpr Offset clamp_offset(Size s, Offset o) {
    return {clamp_to_zero_and(o.x, sub32(s.width, 1)), clamp_to_zero_and(o.y, sub32(s.height, 1))};
}

}  // namespace geo::size
