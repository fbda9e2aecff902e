// KR2RotBmp and KR2RotFrame: pictures turned by an angle in degrees.
//
// Both walk a copy of the picture column by column, i outer and j inner,
// and write each pixel at its turned place and one column to the right;
// later writes win where turned pixels meet, so that order stays. Steps
// whose writes cannot land on the destination are left out: they change
// nothing, and each column's landing steps are one run of rows.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "blocks.h"
#include "clones.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"
#include "trig.h"

namespace kr32 {
namespace {

// The angle's sine and cosine, correctly rounded.
struct Turn {
    double s, c;
    int32_t cx, cy;
    explicit Turn(int32_t angle, int32_t centre_x, int32_t centre_y) : cx(centre_x), cy(centre_y) {
        const SinCos t = sin_cos(angle_radians(angle));
        s = t.sin;
        c = t.cos;
    }
    // fx = (i - cx) * c - (j - cy) * s + cx and fy = (i - cx) * s + (j - cy) * c + cy,
    // in that order in double precision, truncated toward zero. Results
    // beyond 32 bits cannot occur: |fx| stays below 2^18 for 16-bit inputs.
    void at(int32_t i, int32_t j, int32_t& x, int32_t& y) const {
        const double di = i - cx, dj = j - cy;
        x = static_cast<int32_t>(di * c - dj * s + cx);
        y = static_cast<int32_t>(di * s + dj * c + cy);
    }
};

// Turned positions (x, y) worth drawing: x in [x_lo, x_hi], y in [y_lo, y_hi].
struct Reach {
    int32_t x_lo, x_hi, y_lo, y_hi;
};

// The rows [j0, j1) of column i whose turned position can lie in `reach`.
// Along a column fx and fy move linearly with j; truncation moves a value
// by less than 1 and rounding by far less, so a margin of 2 in the value
// and 1 in j keeps every row that can land.
void landing_rows(const Turn& t, int32_t i, int32_t h, const Reach& reach, int32_t& j0, int32_t& j1) {
    const double di = i - t.cx;
    double lo = -1e300, hi = 1e300;  // dj = j - cy
    auto keep = [&](double base, double slope, double v_lo, double v_hi) {
        if (std::fabs(slope) < 1e-9) {  // flat: over 65535 rows it moves by less than the margin
            if (base < v_lo - 1 || base > v_hi + 1) lo = 1, hi = 0;
            return;
        }
        double a = (v_lo - base) / slope, b = (v_hi - base) / slope;
        if (slope < 0) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    keep(di * t.c + t.cx, -t.s, reach.x_lo - 2.0, reach.x_hi + 2.0);
    keep(di * t.s + t.cy, t.c, reach.y_lo - 2.0, reach.y_hi + 2.0);
    if (lo > hi) {
        j0 = j1 = 0;
        return;
    }
    j0 = static_cast<int32_t>(std::clamp(std::floor(lo) + t.cy - 1, 0.0, double(h)));
    j1 = static_cast<int32_t>(std::clamp(std::ceil(hi) + t.cy + 2, 0.0, double(h)));
}

template <class Value, class Draw>
void turn_walk(int32_t w, int32_t h, const Turn& turn, const Reach& reach, Value value, Draw draw) {
    int32_t x, y, j0, j1;
    for (int32_t i = 0; i < w; ++i) {
        landing_rows(turn, i, h, reach, j0, j1);
        for (int32_t j = j0; j < j1; ++j) {
            turn.at(i, j, x, y);
            draw(value(i, j), x, y);
        }
    }
}

// The fast walk, a column at a time: every landing row's turned place is
// worked out at once, with the same double operations as Turn::at (no
// fused multiply-add anywhere in the library, so vector lanes round as the
// scalar code does), and then the writes are made in the walk's order.
KR32_VECTOR_CLONES void turned_places(double a, double e, double s, double c, int32_t cx, int32_t cy, int32_t j0,
                                      int32_t n, int32_t* __restrict xs, int32_t* __restrict ys) {
    for (int32_t k = 0; k < n; ++k) {
        const double dj = j0 + k - cy;
        xs[k] = static_cast<int32_t>(a - dj * s + cx);
        ys[k] = static_cast<int32_t>(e + dj * c + cy);
    }
}

// A picture's block as the fast walk reads it: pixel (i, j) at base +
// j * stride + i for i < cw and j < ch, black beyond (where a copy of the
// block would be untouched).
struct BlockRows {
    const uint32_t* base;
    intptr_t stride;
    int32_t cw, ch;
    uint32_t at(int32_t i, int32_t j) const { return i < cw && j < ch ? base[j * stride + i] : 0; }
};

// The walk over a w x h block onto a view; pixels (i, j) with i or j at
// `invalid_from` or beyond read the invalid colour. Each pixel is written at its
// turned place and one to the right, moved by (ox, oy), only inside `r`
// (the bounds and the clip); keyed walks leave out the key.
//
// Columns go in blocks of kBlock, and within a block the pixels in order of
// j + kLag * k (k the column within the block): column k + 1 trails column
// k by kLag rows, so the lines a column writes are still in the first-level
// cache when the next one writes them. The order of two writes matters only
// where they land on one place. Then their turned positions differ by less
// than 3 across (each truncation loses less than 1, and X and X + 1 are
// written) and 2 down, so the pixels lie within sqrt(13) of each other: at
// most 3 apart in i and in j. A pixel later in the walk has a larger i (and
// j at most 3 less) or the same i and a larger j; either way its
// j + 4 * k is larger, so it is still written later.
void turn_walk_fast(const SurfaceView& v, const Rect& r, int32_t ox, int32_t oy, int32_t w, int32_t h,
                    const Turn& turn, const Reach& reach, const BlockRows& block, int32_t invalid_from, bool keyed,
                    uint32_t key) {
    constexpr int32_t kBlock = 16, kLag = 4;
    struct Lane {
        int32_t j0 = 0, j1 = 0;
        std::vector<int32_t> xs, ys;
        std::vector<uint32_t> values;
    };
    // Each lane holds the rows of its column that land: sized as they come,
    // so memory follows the destination (the landing rows of a column span
    // at most its reach across the turn), not the rectangle's height.
    std::vector<Lane> lanes(kBlock);
    // Locals, so that the writes below need not be feared to change them.
    const auto width = static_cast<uint32_t>(r.width()), height = static_cast<uint32_t>(r.height());
    const int32_t left = r.left, top = r.top;
    uint32_t* const origin = v.row(0);
    const intptr_t stride = v.stride();
    for (int32_t i0 = 0; i0 < w; i0 += kBlock) {
        const int32_t lanes_used = std::min(kBlock, w - i0);
        int64_t first = INT64_MAX, last = INT64_MIN;  // steps j + kLag * k
        for (int32_t k = 0; k < lanes_used; ++k) {
            Lane& lane = lanes[static_cast<size_t>(k)];
            const int32_t i = i0 + k;
            landing_rows(turn, i, h, reach, lane.j0, lane.j1);
            if (lane.j0 >= lane.j1) continue;
            const double di = i - turn.cx;
            const int32_t n = lane.j1 - lane.j0;
            if (lane.xs.size() < static_cast<size_t>(n)) {
                lane.xs.resize(static_cast<size_t>(n));
                lane.ys.resize(static_cast<size_t>(n));
                lane.values.resize(static_cast<size_t>(n));
            }
            turned_places(di * turn.c, di * turn.s, turn.s, turn.c, turn.cx, turn.cy, lane.j0, n, lane.xs.data(),
                          lane.ys.data());
            first = std::min<int64_t>(first, lane.j0 + int64_t{kLag} * k);
            last = std::max<int64_t>(last, lane.j1 - 1 + int64_t{kLag} * k);
        }
        // The block's pixels for the lanes, row by row: each row's few
        // pixels are read once for all lanes.
        if (first <= last) {
            const int32_t lo = static_cast<int32_t>(std::max<int64_t>(first - int64_t{kLag} * (lanes_used - 1), 0));
            const int32_t hi = static_cast<int32_t>(std::min<int64_t>(last + 1, h));
            for (int32_t j = lo; j < hi; ++j) {
                // Each row lies a page or more from the last: fetch ahead.
                if (j + 32 < block.ch) __builtin_prefetch(block.base + (j + 32) * block.stride + i0);
                const uint32_t* row = j < block.ch ? block.base + j * block.stride + i0 : nullptr;
                for (int32_t k = 0; k < lanes_used; ++k) {
                    Lane& lane = lanes[static_cast<size_t>(k)];
                    if (j < lane.j0 || j >= lane.j1) continue;
                    const int32_t i = i0 + k;
                    uint32_t p = row && i < block.cw ? row[k] : 0;
                    if (i >= invalid_from || j >= invalid_from) p = CLR_INVALID;
                    lane.values[static_cast<size_t>(j - lane.j0)] = p;
                }
            }
        }
        for (int64_t step = first; step <= last; ++step) {
            for (int32_t k = 0; k < lanes_used; ++k) {
                const Lane& lane = lanes[static_cast<size_t>(k)];
                const int64_t j = step - int64_t{kLag} * k;
                if (j < lane.j0 || j >= lane.j1) continue;
                const auto at = static_cast<size_t>(j - lane.j0);
                const uint32_t p = lane.values[at];
                if (keyed && p == key) continue;
                const int32_t x = ox + lane.xs[at], y = oy + lane.ys[at];
                if (static_cast<uint32_t>(y - top) >= height) continue;
                uint32_t* row = origin + y * stride;
                if (static_cast<uint32_t>(x - left) < width) row[x] = p & 0x00FFFFFFu;
                if (static_cast<uint32_t>(x + 1 - left) < width) row[x + 1] = p & 0x00FFFFFFu;
            }
        }
    }
}

// The block [left, left + w) x [top, top + h) straight from a distinct
// source, when all of it lies on the source (so a copy would hold exactly
// its pixels). Empty (cw 0) otherwise.
BlockRows direct_block(const SurfaceView& d, const SurfaceView& s, int32_t left, int32_t top, int32_t w, int32_t h) {
    const Rect c = s.usable() ? s.clip() : Rect{};
    if (!fast_path(d, s) || d.row(0) == s.row(0) || c.left > left || c.top > top || c.right < left + w ||
        c.bottom < top + h)
        return {nullptr, 0, 0, 0};
    return {s.row(top) + left, s.stride(), w, h};
}

// A picture's w x h block copied aside, black where the block reaches
// beyond its surface. Only the part over the surface is held (at least one
// pixel), so memory follows the surface, not the sizes given.
class HeldCopy {
public:
    HeldCopy(HDC src, int32_t left, int32_t top, int32_t w, int32_t h, int32_t limit)
        : cw_(held(w, writable_rect(src).right - left, limit)), ch_(held(h, writable_rect(src).bottom - top, limit)),
          surface_(src, cw_, ch_) {
        if (surface_.ok()) block_transfer(surface_.dc(), 0, 0, std::min(cw_, w), std::min(ch_, h), src, left, top, SRCCOPY);
    }
    bool ok() const { return surface_.ok(); }

    // Pixel (i, j) of the block (within the limit): one call each.
    uint32_t by_call(int32_t i, int32_t j) const { return i < cw_ && j < ch_ ? GetPixel(surface_.dc(), i, j) : 0; }

    // The held part through its pixel view; false when it has none.
    bool rows(BlockRows& out) {
        view_.emplace(surface_.dc());
        if (!view_->usable()) return false;
        out = {view_->row(0), view_->stride(), cw_, ch_};
        return true;
    }

private:
    // Block size `size`, surface pixels up to `end`, the copy's side `limit`.
    static int32_t held(int32_t size, int32_t end, int32_t limit) {
        return std::max(1, std::min({size, limit, end}));
    }
    int32_t cw_, ch_;
    ScratchSurface surface_;
    std::optional<SurfaceView> view_;
};

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2RotBmp(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight,
                              HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Angle, int32_t Num) {
    // Mode 1 draws every pixel, mode 2 leaves out the key colour; others nothing.
    if (Num != 1 && Num != 2) return 0;
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    const int32_t dw = low16(DestWidth), dh = low16(DestHeight);
    if (w < 1 || h < 1) return 0;  // no copy to turn
    const Turn turn(Angle, w / 2 + 1, h / 2 + 1);
    // Two writes per pixel, at X and X + 1, each only inside the inclusive
    // bounds 0..DestWidth and 0..DestHeight.
    const Rect bounds = intersect(writable_rect(hDestDC), {0, 0, dw + 1, dh + 1});
    const Reach reach{bounds.left - 1 - l, bounds.right - 1 - l, bounds.top - t, bounds.bottom - 1 - t};
    // The key is the copy's pixel (1, 1): relative to the rectangle.
    auto key_of = [w, h](auto pixel) { return w > 1 && h > 1 ? pixel(1, 1) : CLR_INVALID; };
    auto walk_fast = [&](SurfaceView& d, const BlockRows& block) {
        if (bounds.empty()) return;
        d.mark_changed();
        const uint32_t key = key_of([&](int32_t i, int32_t j) { return block.at(i, j); });
        turn_walk_fast(d, intersect(bounds, d.clip()), l, t, w, h, turn, reach, block, INT32_MAX, Num == 2, key);
    };
    SurfaceView d(hDestDC);
    {
        SurfaceView s(hSrcDC);
        const BlockRows direct = direct_block(d, s, l, t, w, h);
        if (direct.cw > 0) {
            walk_fast(d, direct);
            return 0;
        }
    }
    HeldCopy copy(hSrcDC, l, t, w, h, 65535);
    if (!copy.ok()) return 0;
    BlockRows rows;
    if (fast_path(d) && copy.rows(rows)) {
        walk_fast(d, rows);
        return 0;
    }
    if (bounds.empty()) return 0;
    const uint32_t key = key_of([&](int32_t i, int32_t j) { return copy.by_call(i, j); });
    auto inside = [dw, dh](int32_t x, int32_t y) { return x >= 0 && x <= dw && y >= 0 && y <= dh; };
    turn_walk(w, h, turn, reach, [&](int32_t i, int32_t j) { return copy.by_call(i, j); },
              [&](uint32_t p, int32_t x, int32_t y) {
                  if (Num == 2 && p == key) return;
                  if (inside(l + x, t + y)) SetPixelV(hDestDC, l + x, t + y, p);
                  if (inside(l + x + 1, t + y)) SetPixelV(hDestDC, l + x + 1, t + y, p);
              });
    return 0;
}

KR32_EXPORT int32_t KR2RotFrame(HDC hDestDC, int32_t MaxWidth, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                                int32_t Angle) {
    const int32_t m = low16(MaxWidth), w = low16(SrcWidth), h = low16(SrcHeight);
    // The picture goes into an M x M copy; the walk covers W x H and reads
    // the invalid colour beyond the copy.
    if (m < 1) return 0;
    const Turn turn(Angle, m / 2 + 1, m / 2 + 1);
    // The minima start at the centre, so the shift is never more than it.
    // Each turned coordinate moves one way along i and one way along j (the
    // sums round monotonically), so its least value lies at a corner.
    int32_t min_x = m / 2 + 1, min_y = m / 2 + 1, x, y;
    if (w > 0 && h > 0) {
        for (int32_t i : {0, w - 1})
            for (int32_t j : {0, h - 1}) {
                turn.at(i, j, x, y);
                min_x = std::min(min_x, x);
                min_y = std::min(min_y, y);
            }
    }
    const Rect box = writable_rect(hDestDC);
    const Reach reach{box.left - 1 + min_x, box.right - 1 + min_x, box.top + min_y, box.bottom - 1 + min_y};
    auto beyond = [m](int32_t i, int32_t j) { return i >= m || j >= m; };
    auto walk_fast = [&](SurfaceView& d, const BlockRows& block) {
        if (box.empty()) return;
        d.mark_changed();
        // Beyond the M x M copy reads give the invalid colour.
        turn_walk_fast(d, d.clip(), -min_x, -min_y, w, h, turn, reach, block, m, false, 0);
    };
    SurfaceView d(hDestDC);
    {
        SurfaceView s(hSrcDC);
        const BlockRows direct = direct_block(d, s, 0, 0, std::min(w, m), std::min(h, m));
        if (direct.cw > 0) {
            walk_fast(d, direct);
            return 0;
        }
    }
    HeldCopy copy(hSrcDC, 0, 0, w, h, m);
    if (!copy.ok()) return 0;
    BlockRows rows;
    if (fast_path(d) && copy.rows(rows)) {
        walk_fast(d, rows);
        return 0;
    }
    if (box.empty()) return 0;
    turn_walk(
        w, h, turn, reach, [&](int32_t i, int32_t j) { return beyond(i, j) ? CLR_INVALID : copy.by_call(i, j); },
        [&](uint32_t p, int32_t px, int32_t py) {
            SetPixelV(hDestDC, px - min_x, py - min_y, p);
            SetPixelV(hDestDC, px + 1 - min_x, py - min_y, p);
        });
    return 0;
}
