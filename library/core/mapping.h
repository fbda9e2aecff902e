// Per-pixel mappings: effects whose result at (x, y) depends only on the
// source pixel at (x, y) (and, for a conditional write, on what the
// destination holds there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bands.h"
#include "clones.h"
#include "colour.h"
#include "frame.h"
#include "pixels.h"

namespace kr32 {

// A map is called with the source pixel, or with the source pixel and the
// destination pixel it replaces (for effects that sometimes write nothing).
template <class Map>
inline uint32_t apply_map(const Map& m, uint32_t s, uint32_t d) {
    if constexpr (requires { m(s, d); }) return m(s, d);
    else return m(s);
}

// The literal walk: column by column, each column top to bottom, one read
// and at most one write per pixel through the platform. A literal that
// returns an empty optional writes nothing there. Only the positions whose
// write can land on the destination are walked: elsewhere the write is
// dropped and a read changes nothing, so skipping them leaves every pixel
// as the whole walk leaves it, at a cost that follows the destination.
template <class Literal>
void walk_mapping_by_call(HDC dest, HDC src, const Rect& r, Literal literal, int32_t dx = 0, int32_t dy = 0) {
    const Rect w = intersect(r, writable_rect(dest).moved(-dx, -dy));
    const CallPixels d{dest}, s{src};
    for (int32_t x = w.left; x < w.right; ++x) {
        for (int32_t y = w.top; y < w.bottom; ++y) {
            const auto value = literal(s.get(x, y));
            if constexpr (std::is_same_v<decltype(value), const std::optional<uint32_t>>) {
                if (value) d.set(x + dx, y + dy, *value);
            } else {
                d.set(x + dx, y + dy, value);
            }
        }
    }
}

// Row kernels of a mapping, one copy per instruction set (see
// KR32_MAPPING_ROWS): in place, and between two distinct buffers.
template <class Map>
struct MappingRows {
    void (*in_place)(uint32_t* p, size_t n, const Map& map);
    void (*copy)(uint32_t* __restrict d, const uint32_t* __restrict s, size_t n, const Map& map);
};


// Defines `name`, the MappingRows of Map, with loops the compiler vectorises
// for each instruction set and picks among at load time. The map is copied
// first so that the compiler need not fear the pixels overlapping it.
#define KR32_MAPPING_ROWS(name, Map)                                                                   \
    KR32_VECTOR_CLONES static void name##_in_place(uint32_t* p, size_t n, const Map& map) {           \
        const Map m = map;                                                                             \
        for (size_t i = 0; i < n; ++i) p[i] = ::kr32::apply_map(m, p[i], p[i]) & 0x00FFFFFFu;         \
    }                                                                                                  \
    KR32_VECTOR_CLONES static void name##_copy(uint32_t* __restrict d, const uint32_t* __restrict s,  \
                                               size_t n, const Map& map) {                            \
        const Map m = map;                                                                             \
        for (size_t i = 0; i < n; ++i) d[i] = ::kr32::apply_map(m, s[i], d[i]) & 0x00FFFFFFu;         \
    }                                                                                                  \
    static constexpr ::kr32::MappingRows<Map> name{name##_in_place, name##_copy}

// Written pixels keep only their low 24 bits, as the platform stores them.

// What a pixel of a mapping's row form costs on one thread (measured at
// 2048 x 2048, December 2026), which decides whether a walk is worth the
// pool's threads: a cheap mapping over a small picture is done before the
// threads would start.
inline constexpr double kMappingPixelNs = 0.1;

// What a map gives for a source pixel read from outside the source (the
// invalid colour): its own `outside` when it has one, so that its row form
// can leave that case out.
template <class Map>
inline uint32_t apply_outside(const Map& m, uint32_t d) {
    if constexpr (requires { m.outside(d); }) return m.outside(d);
    else return apply_map(m, kInvalidColour, d);
}

// Runs a mapping over the walk rectangle. `map` is the fast form and
// `literal` the formula as stated; both must give the same value for every
// colour (tests hold them to it), and the per-call path uses `literal`.
template <class Map, class Literal>
void run_mapping(HDC dest, HDC src, const Rect& r, const Map& map, const MappingRows<Map>& rows,
                 Literal literal, double pixel_ns = kMappingPixelNs) {
    if (r.empty()) return;
    SurfaceView d(dest), s(src);
    if (!fast_path(d, s)) {
        walk_mapping_by_call(dest, src, r, literal);
        return;
    }
    // Each pixel is read once and then written at the same place, which no
    // later step reads: rows in any order give the literal walk's result,
    // in place too, and so do bands of rows at once. Writes outside the
    // destination's clip are dropped, so only that part of the rectangle is
    // visited; reads outside the source's clip give the invalid colour.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return;
    const Rect sc = s.clip();
    auto fill_outside = [&](uint32_t* p, int32_t n) {
        for (int32_t i = 0; i < n; ++i) p[i] = apply_outside(map, p[i]) & 0x00FFFFFFu;
    };
    for_each_row_band(w.top, w.bottom, w.width(), pixel_ns, [&](int32_t top, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* drow = d.row(y);
            if (y < sc.top || y >= sc.bottom) {
                fill_outside(drow + w.left, w.width());
                continue;
            }
            const int32_t a = std::clamp(sc.left, w.left, w.right);
            const int32_t b = std::clamp(sc.right, a, w.right);
            fill_outside(drow + w.left, a - w.left);
            uint32_t* dp = drow + a;
            const uint32_t* sp = s.row(y) + a;
            // Two views of one window share their pixels: then it is in place.
            if (dp == sp) rows.in_place(dp, static_cast<size_t>(b - a), map);
            else rows.copy(dp, sp, static_cast<size_t>(b - a), map);
            fill_outside(drow + b, w.right - b);
        }
    });
    d.mark_changed();
}

// A mapping whose result for source (x, y) lands at (x + dx, y + dy), with
// dx, dy <= 0. Run in place, a write lands up or left of its read, on a
// pixel the walk has already read and never reads again, so no read sees a
// write: rows top to bottom, each read whole before it is written, give
// the literal walk's result. Between two surfaces, or in place moved along
// its row alone (dy 0), a row reads and writes no other: bands of rows at
// once; in place moved up, a band would write rows the band above has yet
// to read: one thread.
template <class Map, class Literal>
void run_moved_mapping(HDC dest, HDC src, const Rect& r, int32_t dx, int32_t dy, const Map& map,
                       const MappingRows<Map>& rows, Literal literal, double pixel_ns = kMappingPixelNs) {
    if (dx == 0 && dy == 0) {
        run_mapping(dest, src, r, map, rows, literal, pixel_ns);
        return;
    }
    if (r.empty()) return;
    SurfaceView d(dest), s(src);
    if (!fast_path(d, s)) {
        walk_mapping_by_call(dest, src, r, literal, dx, dy);
        return;
    }
    // Source positions whose destination lies inside the destination's clip.
    const Rect dc = d.clip();
    const Rect w = intersect(r, {dc.left - dx, dc.top - dy, dc.right - dx, dc.bottom - dy});
    if (w.empty()) return;
    const auto n = static_cast<size_t>(w.width());
    auto walk = [&](int32_t top, int32_t bottom, std::vector<uint32_t>& row) {
        for (int32_t y = top; y < bottom; ++y) {
            s.fetch_row(y, w.left, w.width(), row.data());
            rows.copy(d.row(y + dy) + (w.left + dx), row.data(), n, map);
        }
    };
    if (dy != 0 && d.row(0) == s.row(0)) {
        std::vector<uint32_t> row(n);
        walk(w.top, w.bottom, row);
    } else {
        for_each_row_band_with(w.top, w.bottom, w.width(), pixel_ns, [n] { return std::vector<uint32_t>(n); }, walk);
    }
    d.mark_changed();
}

}  // namespace kr32
