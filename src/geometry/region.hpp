// Region formulas: a rectangle (x, y, width, height) whose right and bottom edges are exclusive.
// Nothing is normalised: zero and negative extents go through every formula as they are, and all
// edge arithmetic wraps in 32 bits.
#pragma once
#include <optional>
#include <string_view>

#include "geometry/arith.hpp"
#include "geometry/values.hpp"

namespace geo::region {

// --- edges and derived values --------------------------------------------------------------

constexpr int32_t right(Region r) { return add32(r.x, r.width); }
constexpr int32_t bottom(Region r) { return add32(r.y, r.height); }
constexpr int32_t area(Region r) { return mul32(r.width, r.height); }
// Greater than zero, not merely non-zero: a product that wraps negative is false.
constexpr bool truth(Region r) { return area(r) > 0; }

constexpr Offset offset(Region r) { return {r.x, r.y}; }
constexpr Size size(Region r) { return {r.width, r.height}; }
constexpr Offset top_right(Region r) { return {right(r), r.y}; }
constexpr Offset bottom_left(Region r) { return {r.x, bottom(r)}; }
constexpr Offset bottom_right(Region r) { return {right(r), bottom(r)}; }
constexpr Offset bottom_right_inclusive(Region r) { return {sub32(right(r), 1), sub32(bottom(r), 1)}; }
constexpr Region reset_offset(Region r) { return {0, 0, r.width, r.height}; }

// Every coordinate and half-coordinate is exact in a double.
constexpr double center_x(Region r) { return static_cast<double>(r.x) + static_cast<double>(r.width) * 0.5; }
constexpr double center_y(Region r) { return static_cast<double>(r.y) + static_cast<double>(r.height) * 0.5; }

// --- constructors --------------------------------------------------------------------------

// Corners are taken as given: x2 < x1 makes a negative width.
constexpr Region from_corners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {x1, y1, sub32(x2, x1), sub32(y2, y1)};
}

constexpr Region from_offset(Offset o, Size s) { return {o.x, o.y, s.width, s.height}; }

// The bounding box of several regions, built one region at a time. Starts and ends are taken
// independently, so a single region comes out unchanged whatever the sign of its extents.
struct Bounds {
    int32_t min_x, min_y, max_right, max_bottom;

    static constexpr Bounds of(Region r) { return {r.x, r.y, right(r), bottom(r)}; }
    constexpr void include(Region r) {
        min_x = min32(min_x, r.x);
        min_y = min32(min_y, r.y);
        max_right = max32(max_right, right(r));
        max_bottom = max32(max_bottom, bottom(r));
    }
    constexpr Region region() const {
        return {min_x, min_y, sub32(max_right, min_x), sub32(max_bottom, min_y)};
    }
};

// --- queries -------------------------------------------------------------------------------

// Half-open: left and top inclusive, right and bottom exclusive.
constexpr bool contains(Region r, int32_t px, int32_t py) {
    return r.x <= px && px < right(r) && r.y <= py && py < bottom(r);
}

// Closed on every side: `other` may share any edge, and an empty region on the far corner fits.
constexpr bool contains_region(Region r, Region other) {
    auto within = [](int32_t lo, int32_t v, int32_t hi) { return lo <= v && v <= hi; };
    return within(r.x, other.x, right(r)) && within(r.x, right(other), right(r)) &&
           within(r.y, other.y, bottom(r)) && within(r.y, bottom(other), bottom(r));
}

// One axis of `overlaps`: the other span starts inside, ends strictly inside, or covers ours.
// Deliberately one-sided for empty spans.
constexpr bool spans_overlap(int32_t start, int32_t end, int32_t other_start, int32_t other_end) {
    return (start <= other_start && other_start < end) || (start < other_end && other_end < end) ||
           (other_start < start && other_end >= end);
}

constexpr bool overlaps(Region r, Region other) {
    return spans_overlap(r.x, right(r), other.x, right(other)) &&
           spans_overlap(r.y, bottom(r), other.y, bottom(other));
}

// How far each edge of `other` lies inside ours (negative where it sticks out).
constexpr Spacing spacing_between(Region r, Region other) {
    return {sub32(other.y, r.y), sub32(right(r), right(other)), sub32(bottom(r), bottom(other)),
            sub32(other.x, r.x)};
}

// --- scrolling -----------------------------------------------------------------------------

// |v| by wrapping negation: INT32_MIN stays the smallest magnitude of all.
constexpr int32_t magnitude(int32_t v) { return v < 0 ? neg32(v) : v; }

// One axis of the scroll step: 0 when the start and the end (limited to the window's length) are
// inside the window; otherwise the smaller of aligning the starts or the ends, the ends on a tie.
constexpr int32_t scroll_step(int32_t window_start, int32_t window_length, int32_t start, int32_t length) {
    int32_t window_end = add32(window_start, window_length);
    int32_t clipped_end = add32(start, min32(length, window_length));
    bool start_inside = window_start <= start && start < window_end;
    bool end_inside = window_start <= clipped_end && clipped_end < window_end;
    if (start_inside && end_inside) return 0;
    int32_t align_starts = sub32(start, window_start);
    int32_t align_ends = sub32(clipped_end, window_end);
    return magnitude(align_starts) < magnitude(align_ends) ? align_starts : align_ends;
}

// How far the window must move so that `target` becomes visible; with `top` the target's top
// line is brought to the window's top line.
constexpr Offset scroll_to_visible(Region window, Region target, bool top) {
    if (!top && contains_region(window, target)) return {0, 0};
    int32_t dx = scroll_step(window.x, window.width, target.x, target.width);
    int32_t dy = top ? sub32(target.y, window.y)
                     : scroll_step(window.y, window.height, target.y, target.height);
    return {dx, dy};
}

// --- resizing ------------------------------------------------------------------------------

constexpr bool is_zero(Spacing m) { return m.top == 0 && m.right == 0 && m.bottom == 0 && m.left == 0; }

// Fits the region into the area from (0, 0) to (width, height).
constexpr Region clip(Region r, int32_t width, int32_t height) {
    int32_t x1 = clamp_to_zero_and(r.x, width);
    int32_t y1 = clamp_to_zero_and(r.y, height);
    int32_t x2 = clamp_to_zero_and(right(r), width);
    int32_t y2 = clamp_to_zero_and(bottom(r), height);
    return {x1, y1, sub32(x2, x1), sub32(y2, y1)};
}

// A zero margin leaves the values untouched (negative extents included); any other margin
// raises a non-positive extent to 0.
constexpr Region grow(Region r, Spacing m) {
    if (is_zero(m)) return r;
    int32_t width = add32(add32(m.right, m.left), r.width);
    int32_t height = add32(add32(m.bottom, m.top), r.height);
    return {sub32(r.x, m.left), sub32(r.y, m.top), max32(width, 0), max32(height, 0)};
}

constexpr Region shrink(Region r, Spacing m) {
    if (is_zero(m)) return r;
    int32_t width = sub32(r.width, add32(m.left, m.right));
    int32_t height = sub32(r.height, add32(m.top, m.bottom));
    return {add32(r.x, m.left), add32(r.y, m.top), max32(width, 0), max32(height, 0)};
}

// Grows by `s` on every side; nothing is clamped.
constexpr Region expand(Region r, Size s) {
    return {sub32(r.x, s.width), sub32(r.y, s.height), add32(r.width, mul32(2, s.width)),
            add32(r.height, mul32(2, s.height))};
}

constexpr Region crop_size(Region r, Size s) {
    return {r.x, r.y, min32(r.width, s.width), min32(r.height, s.height)};
}

// --- splitting and combining ---------------------------------------------------------------

// The upper bound is tested first, so for lo > hi a value above hi still gives hi.
constexpr int32_t clamp_high_first(int32_t v, int32_t lo, int32_t hi) { return v > hi ? hi : max32(v, lo); }

// Only the receiver's edges are clamped into the other's spans, so disjoint regions give an
// empty region on the other's border, facing the receiver.
constexpr Region intersection(Region r, Region other) {
    int32_t x1 = clamp_high_first(r.x, other.x, right(other));
    int32_t y1 = clamp_high_first(r.y, other.y, bottom(other));
    int32_t x2 = clamp_high_first(right(r), other.x, right(other));
    int32_t y2 = clamp_high_first(bottom(r), other.y, bottom(other));
    return {x1, y1, sub32(x2, x1), sub32(y2, y1)};
}

constexpr Region union_of(Region r, Region other) {
    Bounds b = Bounds::of(r);
    b.include(other);
    return b.region();
}

// A negative cut counts back from the far edge; nothing is clamped.
constexpr int32_t cut_position(int32_t cut, int32_t length) { return cut < 0 ? add32(cut, length) : cut; }

struct Halves {
    Region first, second;
};
struct Quarters {
    Region top_left, top_right, bottom_left, bottom_right;
};

constexpr Halves split_vertical(Region r, int32_t cut) {
    int32_t c = cut_position(cut, r.width);
    return {{r.x, r.y, c, r.height}, {add32(r.x, c), r.y, sub32(r.width, c), r.height}};
}

constexpr Halves split_horizontal(Region r, int32_t cut) {
    int32_t c = cut_position(cut, r.height);
    return {{r.x, r.y, r.width, c}, {r.x, add32(r.y, c), r.width, sub32(r.height, c)}};
}

constexpr Quarters split(Region r, int32_t cut_x, int32_t cut_y) {
    int32_t cx = cut_position(cut_x, r.width);
    int32_t cy = cut_position(cut_y, r.height);
    int32_t rest_w = sub32(r.width, cx);
    int32_t rest_h = sub32(r.height, cy);
    int32_t mid_x = add32(r.x, cx);
    int32_t mid_y = add32(r.y, cy);
    return {{r.x, r.y, cx, cy},
            {mid_x, r.y, rest_w, cy},
            {r.x, mid_y, cx, rest_h},
            {mid_x, mid_y, rest_w, rest_h}};
}

// --- placement -----------------------------------------------------------------------------

constexpr Region at_offset(Region r, Offset o) { return {o.x, o.y, r.width, r.height}; }
constexpr Region translate(Region r, Offset o) {
    return {add32(r.x, o.x), add32(r.y, o.y), r.width, r.height};
}
constexpr Region translate_back(Region r, Offset o) {
    return {sub32(r.x, o.x), sub32(r.y, o.y), r.width, r.height};
}

// Moves a span of `length` at `start` the least distance into the container's span. The minimum
// comes first, so a span longer than the container aligns with the container's start.
constexpr int32_t confine(int32_t start, int32_t length, int32_t container_start, int32_t container_length) {
    return max32(container_start, min32(start, sub32(add32(container_start, container_length), length)));
}

constexpr Region translate_inside(Region r, Region container, bool x_axis, bool y_axis) {
    int32_t x = x_axis ? confine(r.x, r.width, container.x, container.width) : r.x;
    int32_t y = y_axis ? confine(r.y, r.height, container.y, container.height) : r.y;
    return {x, y, r.width, r.height};
}

// Moves by `fx` and `fy` whole steps of the region's size plus a gap.
constexpr Region inflect_by(Region r, int32_t fx, int32_t fy, int32_t gap_x, int32_t gap_y) {
    int32_t x = add32(r.x, mul32(fx, add32(r.width, gap_x)));
    int32_t y = add32(r.y, mul32(fy, add32(r.height, gap_y)));
    return {x, y, r.width, r.height};
}
constexpr int32_t gap_x(Spacing m) { return max32(m.left, m.right); }
constexpr int32_t gap_y(Spacing m) { return max32(m.top, m.bottom); }

constexpr Region inflect(Region r, int32_t x_axis, int32_t y_axis, const std::optional<Spacing>& margin) {
    if (!margin) return inflect_by(r, x_axis, y_axis, 0, 0);
    return inflect_by(r, x_axis, y_axis, gap_x(*margin), gap_y(*margin));
}

enum class Constraint { none, inflect, confine };

// Only the exact texts "none" and "inflect" are modes of their own; any other text confines.
constexpr Constraint constraint_of(std::string_view text) {
    if (text == "none") return Constraint::none;
    if (text == "inflect") return Constraint::inflect;
    return Constraint::confine;
}

// Which way to flip a (grown) span against the container's span: 0 when it lies strictly after
// the container's start and ends by its end, +1 when it starts before, -1 otherwise (it starts
// exactly at the start or runs past the end).
constexpr int32_t inflection(int32_t start, int32_t length, int32_t container_start,
                             int32_t container_length) {
    int32_t end = add32(start, length);
    int32_t container_end = add32(container_start, container_length);
    if (container_start < start && end <= container_end) return 0;
    if (start < container_start) return 1;
    return -1;
}

// Per axis: "inflect" flips the region to the other side when its margin-grown self does not
// fit, then confines; "none" leaves the axis alone; anything else only confines. Confining uses
// the container shrunk by the margin.
constexpr Region constrain(Region r, std::string_view constrain_x, std::string_view constrain_y,
                           Spacing margin, Region container) {
    Constraint mode_x = constraint_of(constrain_x);
    Constraint mode_y = constraint_of(constrain_y);
    Region grown = grow(r, margin);
    // A factor of 0 leaves its axis in place, so an axis that does not inflect is not moved.
    int32_t fx = 0;
    int32_t fy = 0;
    if (mode_x == Constraint::inflect) fx = inflection(grown.x, grown.width, container.x, container.width);
    if (mode_y == Constraint::inflect) fy = inflection(grown.y, grown.height, container.y, container.height);
    Region flipped = inflect_by(r, fx, fy, gap_x(margin), gap_y(margin));
    return translate_inside(flipped, shrink(container, margin), mode_x != Constraint::none,
                            mode_y != Constraint::none);
}

}  // namespace geo::region
