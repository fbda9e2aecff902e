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
    // written before they are read, so rows top to bottom give the literal
    // result as long as each pixel gets the draw the column-by-column walk
    // gives it: draw k = (x - left) * rows + (y - top), made from the state
    // k + 1 steps on, with the steps jumped rather than taken one by one.
    const uint64_t rows = static_cast<uint64_t>(w.bottom - w.top);
    const uint32_t start = random_state();
    const Rect area = intersect({w.left, w.top, w.right, w.bottom}, d.clip());
    if (!area.empty()) {
        const auto n = static_cast<size_t>(area.width());
        constexpr size_t kLanes = 16;
        RandomJump lane_offset[kLanes];
        for (size_t j = 0; j < kLanes; ++j) lane_offset[j] = RandomJump::of(j * rows);
        const RandomJump lane_step = RandomJump::of(kLanes * rows);
        // The displacement of each draw depends only on draw mod 9.
        int64_t shift[9];
        for (int32_t k = 0; k < 9; ++k) shift[k] = displacement(Num, k);
        std::vector<int32_t> draws(n + kLanes);
        const ViewPixels dv{d}, sv{s};
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const uint64_t first = static_cast<uint64_t>(area.left - w.left) * rows + static_cast<uint64_t>(y - w.top);
            const uint32_t base = RandomJump::of(first + 1).apply(start);
            uint32_t lanes[kLanes];
            for (size_t j = 0; j < kLanes; ++j) lanes[j] = lane_offset[j].apply(base);
            for (size_t i = 0; i < n; i += kLanes) {
                for (size_t j = 0; j < kLanes; ++j) {
                    draws[i + j] = draw_of(lanes[j]);
                    lanes[j] = lane_step.apply(lanes[j]);
                }
            }
            // Where every displacement stays inside the source's clip, read
            // straight from its rows; elsewhere through the clipped reads.
            const Rect sc = s.clip();
            const int64_t reach = shift[8];  // the largest displacement
            int32_t inner_left = area.right, inner_right = area.right;
            if (y >= sc.top && y + reach < sc.bottom) {
                inner_left = std::clamp(sc.left, area.left, area.right);
                inner_right = static_cast<int32_t>(std::clamp<int64_t>(sc.right - reach, inner_left, area.right));
            }
            uint32_t* out = d.row(y);
            for (int32_t x = area.left; x < area.right; ++x) {
                const int64_t e = shift[static_cast<uint32_t>(draws[static_cast<size_t>(x - area.left)]) % 9];
                if (x >= inner_left && x < inner_right) {
                    out[x] = s.row(y + static_cast<int32_t>(e))[x + e] & 0x00FFFFFFu;
                } else {
                    copy_displaced(dv, sv, x, y, e);
                }
            }
        }
    }
    set_random_state(RandomJump::of(static_cast<uint64_t>(w.right - w.left) * rows).apply(start));
    return 0;
}
