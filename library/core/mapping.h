// Per-pixel mappings: effects whose result at (x, y) depends only on the
// source pixel at (x, y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour.h"
#include "frame.h"
#include "pixels.h"

namespace kr32 {

// The literal walk: column by column, each column top to bottom, one read
// and one write per pixel through the platform.
template <class Literal>
void walk_mapping_by_call(HDC dest, HDC src, const Rect& r, Literal literal) {
    const CallPixels d{dest}, s{src};
    for (int32_t x = r.left; x < r.right; ++x) {
        for (int32_t y = r.top; y < r.bottom; ++y) d.set(x, y, literal(s.get(x, y)));
    }
}

// Row kernels of a mapping, one copy per instruction set (see
// KR32_MAPPING_ROWS): in place, and between two distinct buffers.
template <class Map>
struct MappingRows {
    void (*in_place)(uint32_t* p, size_t n, const Map& map);
    void (*copy)(uint32_t* __restrict d, const uint32_t* __restrict s, size_t n, const Map& map);
};

#define KR32_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))

// Defines `name`, the MappingRows of Map, with loops the compiler vectorises
// for each instruction set and picks among at load time. The map is copied
// first so that the compiler need not fear the pixels overlapping it.
#define KR32_MAPPING_ROWS(name, Map)                                                                   \
    KR32_VECTOR_CLONES static void name##_in_place(uint32_t* p, size_t n, const Map& map) {           \
        const Map m = map;                                                                             \
        for (size_t i = 0; i < n; ++i) p[i] = m(p[i]);                                                \
    }                                                                                                  \
    KR32_VECTOR_CLONES static void name##_copy(uint32_t* __restrict d, const uint32_t* __restrict s,  \
                                               size_t n, const Map& map) {                            \
        const Map m = map;                                                                             \
        for (size_t i = 0; i < n; ++i) d[i] = m(s[i]);                                                \
    }                                                                                                  \
    static constexpr ::kr32::MappingRows<Map> name{name##_in_place, name##_copy}

// Runs a mapping over the walk rectangle. `map` is the fast form and
// `literal` the formula as stated; both must give the same value for every
// colour (tests hold them to it), and the per-call path uses `literal`.
template <class Map, class Literal>
void run_mapping(HDC dest, HDC src, const Rect& r, const Map& map, const MappingRows<Map>& rows,
                 Literal literal) {
    if (r.empty()) return;
    SurfaceView d(dest), s(src);
    if (reference_path_forced() || !d.usable() || !s.usable()) {
        walk_mapping_by_call(dest, src, r, literal);
        return;
    }
    // Each pixel is read once and then written at the same place, which no
    // later step reads: rows in any order give the literal walk's result,
    // in place too. Writes outside the destination's clip are dropped, so
    // only that part of the rectangle is visited; reads outside the
    // source's clip give the invalid colour.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return;
    const Rect sc = s.clip();
    const uint32_t outside = map(kInvalidColour);
    auto fill = [&](uint32_t* p, int32_t n) {
        for (int32_t i = 0; i < n; ++i) p[i] = outside;
    };
    for (int32_t y = w.top; y < w.bottom; ++y) {
        uint32_t* drow = d.row(y);
        if (y < sc.top || y >= sc.bottom) {
            fill(drow + w.left, w.width());
            continue;
        }
        const int32_t a = std::clamp(sc.left, w.left, w.right);
        const int32_t b = std::clamp(sc.right, a, w.right);
        fill(drow + w.left, a - w.left);
        uint32_t* dp = drow + a;
        const uint32_t* sp = s.row(y) + a;
        // Two views of one window share their pixels: then it is in place.
        if (dp == sp) rows.in_place(dp, static_cast<size_t>(b - a), map);
        else rows.copy(dp, sp, static_cast<size_t>(b - a), map);
        fill(drow + b, w.right - b);
    }
    d.mark_changed();
}

}  // namespace kr32
