// KR2TubeLight: tinted toward a colour and lit by a band of light that
// weakens from left to right.
#include <algorithm>
#include <vector>

#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"

namespace kr32 {
namespace {

// The light of each column of the walk: it starts at SelLux, held as a
// double, and at each absolute column divisible by 3 falls by 5 before the
// column's pixels, never below 0. It is always a whole number; beyond 510
// every channel saturates alike, so it is held there as an integer.
std::vector<int32_t> column_lights(const Rect& r, int32_t sel_lux) {
    std::vector<int32_t> lights(static_cast<size_t>(r.width()));
    double light = sel_lux;
    for (int32_t x = r.left; x < r.right; ++x) {
        if (x % 3 == 0) light -= 5.0;
        if (light < 0) light = 0;
        lights[static_cast<size_t>(x - r.left)] = static_cast<int32_t>(std::min(light, 510.0));
    }
    return lights;
}

// Half way toward the tint, then the light added (sign +1) or taken
// away (sign -1), clamped.
uint32_t lit(uint32_t c, uint32_t tint, int32_t light) {
    auto ch = [light](int32_t p, int32_t t) { return clamp255((p + t) / 2 + light); };
    return rgb(ch(red(c), red(tint)), ch(green(c), green(tint)), ch(blue(c), blue(tint)));
}

KR32_VECTOR_CLONES void lit_row(uint32_t* __restrict out, const uint32_t* __restrict in,
                                const int32_t* __restrict lights, int32_t sign, size_t n, uint32_t tint) {
    for (size_t i = 0; i < n; ++i) out[i] = lit(in[i], tint, sign * lights[i]);
}

// What a pixel costs on one thread.
constexpr double kTubePixelNs = 0.32;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2TubeLight)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                 int32_t SrcHeight, COLORREF Color, int32_t SelLux, int32_t Num) {
    // Mode 1 adds the light, mode 2 takes it away; other modes draw nothing.
    if (Num != 1 && Num != 2) return 0;
    const int32_t sign = Num == 1 ? 1 : -1;
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    const std::vector<int32_t> lights = column_lights(r, SelLux);
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        // Each pixel reads only itself: the pixels the destination cannot
        // change are left out.
        const Rect w = intersect(r, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y)
                SetPixelV(hDestDC, x, y, lit(GetPixel(hSrcDC, x, y), Color, sign * lights[static_cast<size_t>(x - r.left)]));
        return 0;
    }
    // Each pixel reads only itself (the light depends on its column alone):
    // rows in any order give the literal result, and bands of rows at once.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const auto n = static_cast<size_t>(w.width());
    const int32_t* column_light = lights.data() + (w.left - r.left);
    for_each_row_band_with(w.top, w.bottom, w.width(), kTubePixelNs, [n] { return std::vector<uint32_t>(n); },
                           [&](int32_t top, int32_t bottom, std::vector<uint32_t>& row) {
                               for (int32_t y = top; y < bottom; ++y) {
                                   s.fetch_row(y, w.left, w.width(), row.data());
                                   lit_row(d.row(y) + w.left, row.data(), column_light, sign, n, Color);
                               }
                           });
    d.mark_changed();
    return 0;
}
