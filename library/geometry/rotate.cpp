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

#include "blocks.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// The angle with the 15-digit literal, as stated (slightly below pi).
struct Turn {
    double s, c;
    int32_t cx, cy;
    explicit Turn(int32_t angle, int32_t centre_x, int32_t centre_y) : cx(centre_x), cy(centre_y) {
        const double theta = angle * 3.14159265358979 / 180;
        s = std::sin(theta);
        c = std::cos(theta);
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

// A picture's w x h block copied aside, black where the block reaches
// beyond its surface. Only the part over the surface is held (at least one
// pixel), so memory follows the surface, not the sizes given. The held
// part is also kept column by column (transposed) for the fast path, so
// that the column walk reads memory in order.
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

    // Takes the held part column by column; false when that cannot be had.
    bool transpose() {
        SurfaceView c(surface_.dc());
        columns_surface_.emplace(surface_.dc(), ch_, cw_);
        if (!c.usable() || !columns_surface_->ok()) return false;
        columns_view_.emplace(columns_surface_->dc());
        if (!columns_view_->usable()) return false;
        columns_ = columns_view_->row(0);
        stride_ = columns_view_->stride();
        // Blocks of 8 x 8 keep the transposition within the first-level cache.
        for (int32_t j0 = 0; j0 < ch_; j0 += 8)
            for (int32_t i0 = 0; i0 < cw_; i0 += 8)
                for (int32_t j = j0; j < std::min(ch_, j0 + 8); ++j) {
                    const uint32_t* in = c.row(j);
                    for (int32_t i = i0; i < std::min(cw_, i0 + 8); ++i) columns_[i * stride_ + j] = in[i];
                }
        return true;
    }
    uint32_t transposed(int32_t i, int32_t j) const { return i < cw_ && j < ch_ ? columns_[i * stride_ + j] : 0; }

private:
    // Block size `size`, surface pixels up to `end`, the copy's side `limit`.
    static int32_t held(int32_t size, int32_t end, int32_t limit) {
        return std::max(1, std::min({size, limit, end}));
    }
    int32_t cw_, ch_;
    ScratchSurface surface_;
    std::optional<ScratchSurface> columns_surface_;
    std::optional<SurfaceView> columns_view_;
    uint32_t* columns_ = nullptr;
    intptr_t stride_ = 0;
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
    HeldCopy copy(hSrcDC, l, t, w, h, 65535);
    if (!copy.ok()) return 0;
    // The key is the copy's pixel (1, 1): relative to the rectangle.
    const uint32_t key = w > 1 && h > 1 ? copy.by_call(1, 1) : CLR_INVALID;
    const Turn turn(Angle, w / 2 + 1, h / 2 + 1);
    // Two writes per pixel, at X and X + 1, each only inside the inclusive
    // bounds 0..DestWidth and 0..DestHeight.
    const Rect bounds = intersect(writable_rect(hDestDC), {0, 0, dw + 1, dh + 1});
    if (bounds.empty()) return 0;
    const Reach reach{bounds.left - 1 - l, bounds.right - 1 - l, bounds.top - t, bounds.bottom - 1 - t};
    auto inside = [dw, dh](int32_t x, int32_t y) { return x >= 0 && x <= dw && y >= 0 && y <= dh; };
    auto draw_on = [&](const auto& dest) {
        return [&, dest](uint32_t p, int32_t x, int32_t y) {
            if (Num == 2 && p == key) return;
            if (inside(l + x, t + y)) dest.set(l + x, t + y, p);
            if (inside(l + x + 1, t + y)) dest.set(l + x + 1, t + y, p);
        };
    };
    SurfaceView d(hDestDC);
    if (fast_path(d) && copy.transpose()) {
        d.mark_changed();
        turn_walk(w, h, turn, reach, [&](int32_t i, int32_t j) { return copy.transposed(i, j); }, draw_on(ViewPixels{d}));
        return 0;
    }
    turn_walk(w, h, turn, reach, [&](int32_t i, int32_t j) { return copy.by_call(i, j); }, draw_on(CallPixels{hDestDC}));
    return 0;
}

KR32_EXPORT int32_t KR2RotFrame(HDC hDestDC, int32_t MaxWidth, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                                int32_t Angle) {
    const int32_t m = low16(MaxWidth), w = low16(SrcWidth), h = low16(SrcHeight);
    // The picture goes into an M x M copy; the walk covers W x H and reads
    // the invalid colour beyond the copy.
    if (m < 1) return 0;
    HeldCopy copy(hSrcDC, 0, 0, w, h, m);
    if (!copy.ok()) return 0;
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
    if (box.empty()) return 0;
    const Reach reach{box.left - 1 + min_x, box.right - 1 + min_x, box.top + min_y, box.bottom - 1 + min_y};
    auto draw_on = [&](const auto& dest) {
        return [&, dest](uint32_t p, int32_t px, int32_t py) {
            dest.set(px - min_x, py - min_y, p);
            dest.set(px + 1 - min_x, py - min_y, p);
        };
    };
    auto beyond = [m](int32_t i, int32_t j) { return i >= m || j >= m; };
    SurfaceView d(hDestDC);
    if (fast_path(d) && copy.transpose()) {
        d.mark_changed();
        turn_walk(
            w, h, turn, reach,
            [&](int32_t i, int32_t j) { return beyond(i, j) ? CLR_INVALID : copy.transposed(i, j); },
            draw_on(ViewPixels{d}));
        return 0;
    }
    turn_walk(
        w, h, turn, reach, [&](int32_t i, int32_t j) { return beyond(i, j) ? CLR_INVALID : copy.by_call(i, j); },
        draw_on(CallPixels{hDestDC}));
    return 0;
}
