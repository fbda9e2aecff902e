// KR2Diffuse: random diagonal scattering, a frosted-glass look.
#include <algorithm>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "random.h"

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

// The literal walk: one draw per pixel, column by column.
template <class Pixels>
void diffuse_walk(const Pixels& d, const Pixels& s, const Walk& w, int32_t num) {
    for (int32_t x = w.left; x < w.right; ++x)
        for (int32_t y = w.top; y < w.bottom; ++y) copy_displaced(d, s, x, y, displacement(num, random_draw()));
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Diffuse(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                               int32_t SrcHeight, int32_t Num) {
    const Walk w = shortened(Left, Top, SrcWidth, SrcHeight, Num);
    if (w.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (reference_path_forced() || !d.usable() || !s.usable()) {
        diffuse_walk(CallPixels{hDestDC}, CallPixels{hSrcDC}, w, Num);
        return 0;
    }
    d.mark_changed();
    if (Num < 0) {
        // Reads up and left of the pixel: in place they see earlier
        // writes, so the walk keeps its order.
        diffuse_walk(ViewPixels{d}, ViewPixels{s}, w, Num);
        return 0;
    }
    // Reads lie down and right (or on the pixel itself) and are never
    // written before they are read. So the walk may go in strips of columns,
    // row by row within a strip, as long as each pixel gets the draw the
    // column-by-column walk would give it. Strips outside the destination's
    // clip only advance the generator.
    const auto rows = static_cast<size_t>(w.bottom - w.top);
    const Rect clip = d.clip();
    constexpr int32_t kStrip = 16;
    std::vector<int32_t> draws;
    const ViewPixels dv{d}, sv{s};
    for (int32_t x0 = w.left; x0 < w.right; x0 += kStrip) {
        const int32_t x1 = std::min(x0 + kStrip, w.right);
        const auto cols = static_cast<size_t>(x1 - x0);
        if (x1 <= clip.left || x0 >= clip.right) {
            random_skip(uint64_t{cols} * rows);
            continue;
        }
        draws.resize(cols * rows);
        random_draws(draws.data(), draws.size());
        const int32_t y0 = std::max(w.top, clip.top), y1 = std::min(w.bottom, clip.bottom);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const int32_t draw = draws[static_cast<size_t>(x - x0) * rows + static_cast<size_t>(y - w.top)];
                copy_displaced(dv, sv, x, y, displacement(Num, draw));
            }
        }
    }
    return 0;
}
