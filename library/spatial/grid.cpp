// KR2Grid: a lattice of pixels kept on a plain background.
#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"

namespace kr32 {
namespace {

// What a pixel costs on one thread.
constexpr double kGridPixelNs = 0.25;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Grid)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                            int32_t Num) {
    if (Num == 0) return 0;  // no spacing: nothing drawn
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    // The lattice is absolute: x mod Num = 0 and y mod Num = 0 (x, y >= 0,
    // so a negative Num acts as its magnitude; INT_MIN keeps only 0).
    const uint32_t background = reference_pixel(hSrcDC);
    auto on_lattice = [Num](int32_t v) { return v % Num == 0; };
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        // Each pixel reads only itself: the pixels the destination cannot
        // change are left out.
        const Rect w = intersect(r, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y)
                SetPixelV(hDestDC, x, y, on_lattice(x) && on_lattice(y) ? GetPixel(hSrcDC, x, y) : background);
        return 0;
    }
    // Each pixel reads only itself: any order gives the literal result,
    // and bands of rows at once.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const uint32_t plain = background & 0x00FFFFFFu;
    for_each_row_band(w.top, w.bottom, w.width(), kGridPixelNs, [&](int32_t top, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* out = d.row(y);
            if (!on_lattice(y)) {
                for (int32_t x = w.left; x < w.right; ++x) out[x] = plain;
                continue;
            }
            // The lattice columns are the multiples of |Num|; in place each
            // is read before anything is written over it.
            const int64_t step = Num < 0 ? -int64_t{Num} : Num;
            int64_t next = (w.left + step - 1) / step * step;
            for (int32_t x = w.left; x < w.right; ++x) {
                if (x == next) {
                    out[x] = s.get(x, y) & 0x00FFFFFFu;
                    next += step;
                } else {
                    out[x] = plain;
                }
            }
        }
    });
    d.mark_changed();
    return 0;
}
