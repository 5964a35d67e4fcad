// Spacing formulas: the four sides of a margin, in CSS order (top, right, bottom, left).
#pragma once

#include "geometry/arith.hpp"
#include "geometry/values.hpp"

namespace geo::spacing {

constexpr bool truth(Spacing s) { return s.top != 0 || s.right != 0 || s.bottom != 0 || s.left != 0; }

constexpr int32_t width(Spacing s) { return add32(s.left, s.right); }
constexpr int32_t height(Spacing s) { return add32(s.top, s.bottom); }
constexpr int32_t max_width(Spacing s) { return max32(s.left, s.right); }
constexpr int32_t max_height(Spacing s) { return max32(s.top, s.bottom); }

constexpr Spacing add(Spacing a, Spacing b) {
    return {add32(a.top, b.top), add32(a.right, b.right), add32(a.bottom, b.bottom), add32(a.left, b.left)};
}
constexpr Spacing sub(Spacing a, Spacing b) {
    return {sub32(a.top, b.top), sub32(a.right, b.right), sub32(a.bottom, b.bottom), sub32(a.left, b.left)};
}
constexpr Spacing grow_maximum(Spacing a, Spacing b) {
    return {max32(a.top, b.top), max32(a.right, b.right), max32(a.bottom, b.bottom), max32(a.left, b.left)};
}

constexpr Spacing all(int32_t amount) { return {amount, amount, amount, amount}; }
constexpr Spacing vertical(int32_t amount) { return {amount, 0, amount, 0}; }
constexpr Spacing horizontal(int32_t amount) { return {0, amount, 0, amount}; }
// The two-value CSS shorthand: (vertical sides, horizontal sides).
constexpr Spacing symmetric(int32_t top_bottom, int32_t right_left) {
    return {top_bottom, right_left, top_bottom, right_left};
}

// How many values the CSS text needs: 1 when all sides agree, 2 when opposite sides agree,
// else 4 (the three-value form is never used).
constexpr int css_values(Spacing s) {
    if (s.top == s.right && s.top == s.bottom && s.top == s.left) return 1;
    if (s.top == s.bottom && s.right == s.left) return 2;
    return 4;
}

}  // namespace geo::spacing
