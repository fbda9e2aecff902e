// KR2RotBmp and KR2RotFrame: pictures turned by an angle in degrees.
#include <algorithm>
#include <cmath>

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

// Pixels (i, j) of the copy, column by column; later writes win where two
// turned pixels land on one place, so this order stays.
template <class Pixels, class Draw>
void turn_walk(const Pixels& copy, int32_t w, int32_t h, const Turn& turn, Draw draw) {
    int32_t x, y;
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            turn.at(i, j, x, y);
            draw(copy.get(i, j), x, y);
        }
    }
}

// The copy's pixels column by column, as rows of a second private surface
// (h x w): the column-by-column walk then reads memory in order. Blocks of
// 8 x 8 keep the transposition within the first-level cache. The pointer
// stays valid while the private surface lives.
bool transpose(const SurfaceView& copy, int32_t w, int32_t h, ScratchSurface& columns_surface, uint32_t*& columns,
               intptr_t& stride) {
    if (!columns_surface.ok()) return false;
    SurfaceView t(columns_surface.dc());
    if (!t.usable()) return false;
    columns = t.row(0);
    stride = t.stride();
    for (int32_t j0 = 0; j0 < h; j0 += 8)
        for (int32_t i0 = 0; i0 < w; i0 += 8)
            for (int32_t j = j0; j < std::min(h, j0 + 8); ++j) {
                const uint32_t* in = copy.row(j);
                for (int32_t i = i0; i < std::min(w, i0 + 8); ++i) columns[i * stride + j] = in[i];
            }
    return true;
}

// The column-by-column walk over the transposed copy, writing straight
// into the destination's rows (writes outside its clip dropped).
template <class Draw>
void turn_columns(const uint32_t* columns, intptr_t stride, int32_t w, int32_t h, const Turn& turn, Draw draw) {
    int32_t x, y;
    for (int32_t i = 0; i < w; ++i) {
        const uint32_t* column = columns + i * stride;
        for (int32_t j = 0; j < h; ++j) {
            turn.at(i, j, x, y);
            draw(column[j], x, y);
        }
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2RotBmp(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight,
                              HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Angle, int32_t Num) {
    // Mode 1 draws every pixel, mode 2 leaves out the key colour; others nothing.
    if (Num != 1 && Num != 2) return 0;
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    const int32_t dw = low16(DestWidth), dh = low16(DestHeight);
    ScratchSurface copy(hSrcDC, w, h);
    if (!copy.ok()) return 0;
    block_transfer(copy.dc(), 0, 0, w, h, hSrcDC, l, t, SRCCOPY);
    // The key is the copy's pixel (1, 1): relative to the rectangle.
    const uint32_t key = GetPixel(copy.dc(), 1, 1);
    const Turn turn(Angle, w / 2 + 1, h / 2 + 1);
    // Two writes per pixel, at X and X + 1, each only inside the inclusive
    // bounds 0..DestWidth and 0..DestHeight.
    auto inside = [dw, dh](int32_t x, int32_t y) { return x >= 0 && x <= dw && y >= 0 && y <= dh; };
    SurfaceView d(hDestDC), c(copy.dc());
    auto run = [&](const auto& dest, const auto& source) {
        turn_walk(source, w, h, turn, [&](uint32_t p, int32_t x, int32_t y) {
            if (Num == 2 && p == key) return;
            if (inside(l + x, t + y)) dest.set(l + x, t + y, p);
            if (inside(l + x + 1, t + y)) dest.set(l + x + 1, t + y, p);
        });
    };
    if (!fast_path(d, c)) {
        run(CallPixels{hDestDC}, CallPixels{copy.dc()});
        return 0;
    }
    d.mark_changed();
    ScratchSurface columns_surface(hSrcDC, h, w);
    uint32_t* columns = nullptr;
    intptr_t stride = 0;
    if (!transpose(c, w, h, columns_surface, columns, stride)) {
        run(ViewPixels{d}, ViewPixels{c});
        return 0;
    }
    const ViewPixels dv{d};
    turn_columns(columns, stride, w, h, turn, [&](uint32_t p, int32_t x, int32_t y) {
        if (Num == 2 && p == key) return;
        if (inside(l + x, t + y)) dv.set(l + x, t + y, p);
        if (inside(l + x + 1, t + y)) dv.set(l + x + 1, t + y, p);
    });
    return 0;
}

KR32_EXPORT int32_t KR2RotFrame(HDC hDestDC, int32_t MaxWidth, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                                int32_t Angle) {
    const int32_t m = low16(MaxWidth), w = low16(SrcWidth), h = low16(SrcHeight);
    ScratchSurface copy(hSrcDC, m, m);
    if (!copy.ok()) return 0;
    block_transfer(copy.dc(), 0, 0, w, h, hSrcDC, 0, 0, SRCCOPY);
    const Turn turn(Angle, m / 2 + 1, m / 2 + 1);
    // The minima start at the centre, so the shift is never more than it.
    int32_t min_x = m / 2 + 1, min_y = m / 2 + 1, x, y;
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            turn.at(i, j, x, y);
            min_x = std::min(min_x, x);
            min_y = std::min(min_y, y);
        }
    }
    SurfaceView d(hDestDC), c(copy.dc());
    auto run = [&](const auto& dest, const auto& source) {
        turn_walk(source, w, h, turn, [&](uint32_t p, int32_t px, int32_t py) {
            dest.set(px - min_x, py - min_y, p);
            dest.set(px + 1 - min_x, py - min_y, p);
        });
    };
    if (!fast_path(d, c)) {
        run(CallPixels{hDestDC}, CallPixels{copy.dc()});
        return 0;
    }
    d.mark_changed();
    // The picture's own w x h part of the copy (at most the square).
    const int32_t cw = std::min(w, m), ch = std::min(h, m);
    ScratchSurface columns_surface(hSrcDC, ch, cw);
    uint32_t* columns = nullptr;
    intptr_t stride = 0;
    if (cw != w || ch != h || !transpose(c, cw, ch, columns_surface, columns, stride)) {
        run(ViewPixels{d}, ViewPixels{c});
        return 0;
    }
    const ViewPixels dv{d};
    turn_columns(columns, stride, w, h, turn, [&](uint32_t p, int32_t px, int32_t py) {
        dv.set(px - min_x, py - min_y, p);
        dv.set(px + 1 - min_x, py - min_y, p);
    });
    return 0;
}
