// KR2SpotLight: a round coloured light added around a point.
#include <algorithm>
#include <cmath>

#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"

namespace kr32 {
namespace {

// Adds trunc((1 - f) * C) per channel, f = sqrt(d2) / R, capped at 255.
uint32_t add_light(uint32_t p, uint32_t colour, int64_t d2, int32_t radius) {
    const double f = std::sqrt(static_cast<double>(d2)) / radius;
    auto ch = [f](int32_t v, int32_t c) { return std::min(v + static_cast<int32_t>((1.0 - f) * c), 255); };
    return rgb(ch(red(p), red(colour)), ch(green(p), green(colour)), ch(blue(p), blue(colour)));
}

// The largest integer whose square is at most v.
int64_t whole_root(int64_t v) {
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Pixels [a, b) of a row, all inside the disc.
KR32_VECTOR_CLONES void light_chord(uint32_t* row, int32_t a, int32_t b, int32_t x0, int64_t dy2, int32_t radius,
                                    uint32_t colour) {
    for (int32_t x = a; x < b; ++x) {
        const int64_t dx = x0 - x;
        row[x] = add_light(row[x], colour, dx * dx + dy2, radius);
    }
}

// What a pixel costs on one thread.
constexpr double kSpotPixelNs = 0.5;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2SpotLight)(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t Num, COLORREF Color) {
    if (Num <= 0) return 0;  // a radius of 0 or below lights nothing
    const int64_t x0 = low16(PtX), y0 = low16(Pty), radius = Num;
    // The square around the point, its start raised to 0; no surface
    // reaches column or row 65535, so the walk stops there.
    const auto left = static_cast<int32_t>(std::max<int64_t>(x0 - radius, 0));
    const auto top = static_cast<int32_t>(std::max<int64_t>(y0 - radius, 0));
    const auto right = static_cast<int32_t>(std::min<int64_t>(x0 + radius, 65535));
    const auto bottom = static_cast<int32_t>(std::min<int64_t>(y0 + radius, 65535));
    const Rect square{left, top, right, bottom};
    if (square.empty()) return 0;
    const int64_t r2 = radius * radius;
    auto d2 = [&](int32_t x, int32_t y) { return (x0 - x) * (x0 - x) + (y0 - y) * (y0 - y); };
    SurfaceView d(hDestDC);
    if (!fast_path(d)) {
        // Each pixel reads and writes only itself: the pixels the
        // destination cannot change are left out.
        const Rect w = intersect(square, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x) {
            for (int32_t y = w.top; y < w.bottom; ++y) {
                const int64_t dd = d2(x, y);
                if (dd > r2) continue;
                SetPixelV(hDestDC, x, y, add_light(GetPixel(hDestDC, x, y), Color, dd, Num));
            }
        }
        return 0;
    }
    // Each pixel reads and writes only itself: any order gives the literal
    // result. Pixels outside the clip read the invalid colour and their
    // writes are dropped, so only the clipped square is visited, and of
    // each row only the chord inside the disc; bands of rows at once.
    const Rect w = intersect(square, d.clip());
    for_each_row_band(w.top, w.bottom, w.width(), kSpotPixelNs, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const int64_t dy2 = (y0 - y) * (y0 - y);
            if (dy2 > r2) continue;
            const int64_t reach = whole_root(r2 - dy2);  // largest dx with dx^2 + dy^2 <= R^2
            const auto a = static_cast<int32_t>(std::max<int64_t>(w.left, x0 - reach));
            const auto b = static_cast<int32_t>(std::min<int64_t>(w.right, x0 + reach + 1));
            if (a < b) light_chord(d.row(y), a, b, static_cast<int32_t>(x0), dy2, Num, Color);
        }
    });
    d.mark_changed();
    return 0;
}
