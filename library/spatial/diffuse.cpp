// KR2Diffuse: random diagonal scattering, a frosted-glass look.
#include <algorithm>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "random.h"
#include "rows_aside.h"

namespace kr32 {
namespace {

// The shortened walk: x < L + W - Num and y < T + H - Num (64-bit: Num is
// used whole), the ends held at 65535 like every walk.
struct Walk {
    int32_t left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

Walk shortened(int32_t left, int32_t top, int32_t width, int32_t height, int32_t num) {
    auto end = [num](int32_t start, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + size - num, start, 65535));
    };
    const int32_t l = low16(left), t = low16(top);
    return {l, t, end(l, low16(width)), end(t, low16(height))};
}

// e = (Num * (r mod 9)) / 10, in 64 bits; reads beyond 32-bit positions are
// outside every surface.
int64_t displacement(int32_t num, int32_t draw) { return int64_t{num} * (draw % 9) / 10; }

template <class Pixels>
void copy_displaced(const Pixels& d, const Pixels& s, int32_t x, int32_t y, int64_t e) {
    const int64_t sx = x + e, sy = y + e;
    const bool reachable = sx >= INT32_MIN && sx <= INT32_MAX && sy >= INT32_MIN && sy <= INT32_MAX;
    d.set(x, y, reachable ? s.get(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) : 0xFFFFFFFFu);
}

// The literal walk: one draw per pixel, column by column. Only the pixels
// inside `box` (what the destination can change) are visited: a step
// outside writes nothing and its read changes nothing, so it only takes
// its draw, and the draws of those steps are jumped over in runs.
template <class Pixels>
void diffuse_walk(const Pixels& d, const Pixels& s, const Walk& w, int32_t num, const Rect& box) {
    const auto rows = static_cast<uint64_t>(w.bottom - w.top);
    const int32_t x0 = std::clamp(box.left, w.left, w.right), x1 = std::clamp(box.right, x0, w.right);
    const int32_t y0 = std::clamp(box.top, w.top, w.bottom), y1 = std::clamp(box.bottom, y0, w.bottom);
    random_skip(static_cast<uint64_t>(x0 - w.left) * rows);
    for (int32_t x = x0; x < x1; ++x) {
        random_skip(static_cast<uint64_t>(y0 - w.top));
        for (int32_t y = y0; y < y1; ++y) copy_displaced(d, s, x, y, displacement(num, random_draw()));
        random_skip(static_cast<uint64_t>(w.bottom - y1));
    }
    random_skip(static_cast<uint64_t>(w.right - x1) * rows);
}

// The draws of pixels 0..n-1 of a row: pixel i's state is `base` taken
// i * rows steps on, that is a[i] * base + c[i] with (a[i], c[i]) the jump
// of i * rows steps, the same for every row.
KR32_VECTOR_CLONES void draws_along_row(uint32_t base, const uint32_t* __restrict a, const uint32_t* __restrict c,
                                        int32_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = draw_of(a[i] * base + c[i]);
}

// Each pixel takes one of M distinct displacements, e = Num * (draw mod 9)
// / 10, read at offset[j] of the ring for the j-th distinct value. All M
// reads are loaded from contiguous rows and the chosen one kept, which
// vectorises without gathers.
template <int M>
inline void displaced_row(uint32_t* __restrict out, const uint32_t* __restrict ring, const int32_t* __restrict value,
                          const int32_t* __restrict offset, const int32_t* __restrict draws, int32_t n, int32_t num) {
    const uint32_t* from[M];
    int32_t e_of[M];
    for (int j = 0; j < M; ++j) from[j] = ring + offset[j], e_of[j] = value[j];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = num * static_cast<int32_t>(static_cast<uint32_t>(draws[i]) % 9) / 10;
        uint32_t v = 0;
        for (int j = 0; j < M; ++j) {
            const uint32_t read = from[j][i];  // loaded whatever the pick: no branch
            v |= e == e_of[j] ? read : 0u;
        }
        out[i] = v & 0x00FFFFFFu;
    }
}

using DisplacedRow = void (*)(uint32_t*, const uint32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t,
                              int32_t);
#define KR32_DISPLACED_ROW(M)                                                                                    \
    KR32_VECTOR_CLONES void displaced_row_##M(uint32_t* __restrict out, const uint32_t* __restrict ring,         \
                                              const int32_t* __restrict value, const int32_t* __restrict offset, \
                                              const int32_t* __restrict draws, int32_t n, int32_t num) {         \
        displaced_row<M>(out, ring, value, offset, draws, n, num);                                               \
    }
KR32_DISPLACED_ROW(1)
KR32_DISPLACED_ROW(2)
KR32_DISPLACED_ROW(3)
KR32_DISPLACED_ROW(4)
KR32_DISPLACED_ROW(5)
KR32_DISPLACED_ROW(6)
KR32_DISPLACED_ROW(7)
KR32_DISPLACED_ROW(8)
KR32_DISPLACED_ROW(9)
#undef KR32_DISPLACED_ROW
constexpr DisplacedRow kDisplacedRows[] = {nullptr,         displaced_row_1, displaced_row_2, displaced_row_3,
                                           displaced_row_4, displaced_row_5, displaced_row_6, displaced_row_7,
                                           displaced_row_8, displaced_row_9};

// What a pixel costs on one thread.
constexpr double kDiffusePixelNs = 0.55;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Diffuse)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                               int32_t Num) {
    const Walk w = shortened(Left, Top, SrcWidth, SrcHeight, Num);
    if (w.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        diffuse_walk(CallPixels{hDestDC}, CallPixels{hSrcDC}, w, Num, writable_rect(hDestDC));
        return 0;
    }
    d.mark_changed();
    if (Num < 0) {
        // Reads up and left of the pixel: in place they see earlier
        // writes, so the walk keeps its order, on one thread.
        diffuse_walk(ViewPixels{d}, ViewPixels{s}, w, Num, d.clip());
        return 0;
    }
    // Reads lie down and right (or on the pixel itself) and are never
    // written before they are read, so rows top to bottom give the literal
    // result as long as each pixel gets the draw the column-by-column walk
    // gives it: draw k = (x - left) * rows + (y - top), made from the state
    // k + 1 steps on, with the steps jumped rather than taken one by one.
    const uint64_t rows = static_cast<uint64_t>(w.bottom - w.top);
    const uint32_t start = random_state();
    const Rect area = intersect({w.left, w.top, w.right, w.bottom}, d.clip());
    if (!area.empty()) {
        const auto n = static_cast<size_t>(area.width());
        // The jump of i * rows steps for each column i of the area.
        std::vector<uint32_t> jump_a(n), jump_c(n);
        const RandomJump column_step = RandomJump::of(rows);
        RandomJump jump;
        for (size_t i = 0; i < n; ++i) {
            jump_a[i] = jump.a, jump_c[i] = jump.c;
            jump = {jump.a * column_step.a, jump.c * column_step.a + column_step.c};
        }
        // The displacement of each draw depends only on draw mod 9.
        int64_t shift[9];
        for (int32_t k = 0; k < 9; ++k) shift[k] = displacement(Num, k);
        // The source rows a row reads, y .. y + reach, kept in a ring of row
        // copies (invalid colour outside the source's clip): one new row is
        // fetched per row. In place those rows are not yet written when
        // fetched, nor until they are used.
        const auto reach = static_cast<int32_t>(shift[8]);
        const size_t ring_rows = static_cast<size_t>(reach) + 1, width = n + static_cast<size_t>(reach);
        // (In 64 bits: a 32-bit size_t could wrap the product.)
        const bool use_ring = uint64_t{ring_rows} * width <= (uint64_t{1} << 24);
        // Each row's draws are jumped to from the start, so bands of rows
        // draw what the walk draws; in place the rows below a band's end
        // that it reads are copied aside first. Each thread has a ring of
        // its own (a ring of over 4M pixels keeps the walk on one thread).
        const int32_t per_band = std::max(band_rows(static_cast<int64_t>(width)), least_rows_aside(reach));
        const int64_t count = (int64_t{area.height()} + per_band - 1) / per_band;
        const int workers = use_ring && ring_rows * width <= (size_t{1} << 22)
                                ? band_workers(count, double(per_band) * double(n) * kDiffusePixelNs)
                                : 1;
        const RowsAside aside(s, area.top, area.bottom, per_band, reach, area.left, static_cast<int32_t>(width),
                              d.row(0) == s.row(0), workers);
        const size_t held = (use_ring ? ring_rows * width : 0) + n;
        std::vector<uint32_t> scratch(static_cast<size_t>(workers) * held);
        run_bands(count, workers, [&](int64_t band, int worker) {
            uint32_t* ring = scratch.data() + static_cast<size_t>(worker) * held;
            auto* draws = reinterpret_cast<int32_t*>(ring + held - n);
            const int32_t top = aside.band_top(band), bottom = aside.band_end(band);
            for (int32_t k = 0; use_ring && k < reach; ++k) {
                const size_t slot = static_cast<size_t>(top + k) % ring_rows;
                aside.fetch(band, top + k, ring + slot * width);
            }
            for (int32_t y = top; y < bottom; ++y) {
                const uint64_t first =
                    static_cast<uint64_t>(area.left - w.left) * rows + static_cast<uint64_t>(y - w.top);
                const uint32_t base = RandomJump::of(first + 1).apply(start);
                draws_along_row(base, jump_a.data(), jump_c.data(), draws, n);
                if (!use_ring) {
                    const ViewPixels dv{d}, sv{s};
                    for (size_t i = 0; i < n; ++i)
                        copy_displaced(dv, sv, area.left + static_cast<int32_t>(i), y,
                                       shift[static_cast<uint32_t>(draws[i]) % 9]);
                    continue;
                }
                const size_t newest = static_cast<size_t>(y + reach) % ring_rows;
                aside.fetch(band, y + reach, ring + newest * width);
                // The distinct displacements and where each sends the read,
                // as an offset into the ring.
                int32_t value[9], offset[9], m = 0;
                for (int32_t k = 0; k < 9; ++k) {
                    const auto e = static_cast<int32_t>(shift[k]);
                    if (m > 0 && value[m - 1] == e) continue;  // the displacements rise with k
                    value[m] = e;
                    offset[m] = static_cast<int32_t>((static_cast<size_t>(y + e) % ring_rows) * width) + e;
                    ++m;
                }
                kDisplacedRows[m](d.row(y) + area.left, ring, value, offset, draws, area.width(), Num);
            }
        });
    }
    set_random_state(RandomJump::of(static_cast<uint64_t>(w.right - w.left) * rows).apply(start));
    return 0;
}
