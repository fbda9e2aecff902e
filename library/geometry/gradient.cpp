// KR2Gradient: the background repainted with a two-colour gradient.
#include <cmath>
#include <cstdint>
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

struct Gradient {
    int32_t mode, dw, dh;
    uint32_t c1, c2;
    double d = 0;  // modes 3..5: the full distance

    // Modes 1 and 2: c1 * (n - k) / n + c2 * k / n, two truncated integer
    // divisions. Modes 3..5: trunc(c1 * (D - E) / D + c2 * E / D) in double.
    uint32_t at(int32_t x, int32_t y) const {
        if (mode == 1 || mode == 2) {
            const int64_t n = mode == 1 ? dh : dw, k = mode == 1 ? y : x;
            auto ch = [&](int32_t a, int32_t b) { return static_cast<int32_t>(a * (n - k) / n + b * k / n); };
            return rgb(ch(red(c1), red(c2)), ch(green(c1), green(c2)), ch(blue(c1), blue(c2)));
        }
        int64_t ex, ey;
        if (mode == 3) ex = dw / 2 - x, ey = dh / 2 - y;
        else if (mode == 4) ex = int64_t{dw} - x, ey = int64_t{dh} - y;
        else ex = x, ey = y;
        const double e = std::sqrt(static_cast<double>(ex * ex + ey * ey));
        auto ch = [&](int32_t a, int32_t b) { return static_cast<int32_t>(a * (d - e) / d + b * e / d); };
        return rgb(ch(red(c1), red(c2)), ch(green(c1), green(c2)), ch(blue(c1), blue(c2)));
    }
};

// One row of a round shape (modes 3..5): E from (ex0 + i * step_x, ey),
// the channels as stated, into `out`. (Squares of 16-bit distances sum
// exactly in double.) The stated value per channel is trunc(a / D + b / D),
// two divisions; multiplying by 1 / D instead differs from it by a few
// units in the last place, far below 2^-30 for values under 512, so its
// whole part is the same unless it lies that close to a whole number. Such
// pixels (`near_whole`) are worked out again with the divisions.
KR32_VECTOR_CLONES void round_row_fast(uint32_t* __restrict out, uint32_t* __restrict near_whole, size_t n, int32_t ex0,
                                       int32_t step_x, int32_t ey, double d, uint32_t c1, uint32_t c2) {
    const double r1 = c1 & 255, g1 = (c1 >> 8) & 255, b1 = (c1 >> 16) & 255;
    const double r2 = c2 & 255, g2 = (c2 >> 8) & 255, b2 = (c2 >> 16) & 255;
    const double ey2 = double(ey) * ey, inv = 1 / d;
    // A channel that is 0 in both colours is 0 either way.
    constexpr double kMargin = 1.0 / (1 << 30);
    const double mr = r1 + r2 > 0 ? kMargin : 0, mg = g1 + g2 > 0 ? kMargin : 0, mb = b1 + b2 > 0 ? kMargin : 0;
    for (size_t i = 0; i < n; ++i) {
        const double ex = ex0 + static_cast<int32_t>(i) * step_x;
        const double e = std::sqrt(ex * ex + ey2);
        const double r = r1 * (d - e) * inv + r2 * e * inv;
        const double g = g1 * (d - e) * inv + g2 * e * inv;
        const double b = b1 * (d - e) * inv + b2 * e * inv;
        // Distances to the nearest whole numbers.
        const double fr = std::fabs(r - std::rint(r)), fg = std::fabs(g - std::rint(g)), fb = std::fabs(b - std::rint(b));
        near_whole[i] = (fr < mr) | (fg < mg) | (fb < mb);
        out[i] = (static_cast<uint32_t>(static_cast<int32_t>(r)) & 255) |
                 (static_cast<uint32_t>(static_cast<int32_t>(g)) & 255) << 8 |
                 (static_cast<uint32_t>(static_cast<int32_t>(b)) & 255) << 16;
    }
}

// `near_whole` holds n.
void round_row(uint32_t* out, uint32_t* near_whole, size_t n, int32_t ex0, int32_t step_x, int32_t ey, double d,
               uint32_t c1, uint32_t c2) {
    round_row_fast(out, near_whole, n, ex0, step_x, ey, d, c1, c2);
    const double r1 = c1 & 255, g1 = (c1 >> 8) & 255, b1 = (c1 >> 16) & 255;
    const double r2 = c2 & 255, g2 = (c2 >> 8) & 255, b2 = (c2 >> 16) & 255;
    const double ey2 = double(ey) * ey;
    for (size_t i = 0; i < n; ++i) {
        if (!near_whole[i]) continue;
        const double ex = ex0 + static_cast<int32_t>(i) * step_x;
        const double e = std::sqrt(ex * ex + ey2);
        const auto r = static_cast<uint32_t>(static_cast<int32_t>(r1 * (d - e) / d + r2 * e / d)) & 255;
        const auto g = static_cast<uint32_t>(static_cast<int32_t>(g1 * (d - e) / d + g2 * e / d)) & 255;
        const auto b = static_cast<uint32_t>(static_cast<int32_t>(b1 * (d - e) / d + b2 * e / d)) & 255;
        out[i] = r | g << 8 | b << 16;
    }
}

KR32_VECTOR_CLONES void paint_key(uint32_t* __restrict row, const uint32_t* __restrict colours, size_t n, uint32_t key) {
    for (size_t i = 0; i < n; ++i) row[i] = row[i] == key ? colours[i] : row[i];
}

KR32_VECTOR_CLONES void paint_key_with(uint32_t* row, size_t n, uint32_t key, uint32_t colour) {
    for (size_t i = 0; i < n; ++i) row[i] = row[i] == key ? colour : row[i];
}

// What a pixel costs on one thread: a round shape's, a flat one's.
constexpr double kRoundPixelNs = 1.6, kFlatPixelNs = 0.2;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Gradient)(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, COLORREF Color1, COLORREF Color2,
                                int32_t Num) {
    if (Num < 1 || Num > 5) return 0;  // no shape: nothing painted
    Gradient g{Num, low16(DestWidth), low16(DestHeight), Color1, Color2};
    if (Num == 3) {
        const int64_t hx = g.dw / 2, hy = g.dh / 2;
        g.d = std::sqrt(static_cast<double>(hx * hx + hy * hy));
    } else if (Num >= 4) {
        g.d = std::sqrt(static_cast<double>(int64_t{g.dw} * g.dw + int64_t{g.dh} * g.dh));
    }
    // A circle about a centre at (0, 0) has no distance to spread over.
    if (Num >= 3 && g.d == 0) return 0;
    const uint32_t key = reference_pixel(hDestDC);
    SurfaceView d(hDestDC);
    if (!fast_path(d)) {
        // Each pixel is tested and written at its own place: the pixels the
        // destination cannot change are left out.
        const Rect w = intersect({0, 0, g.dw, g.dh}, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y)
                if (GetPixel(hDestDC, x, y) == key) SetPixelV(hDestDC, x, y, g.at(x, y));
        return 0;
    }
    // Each pixel is tested and written at its own place: any order gives
    // the literal result, and bands of rows at once do too.
    const Rect w = intersect({0, 0, g.dw, g.dh}, d.clip());
    if (w.empty()) return 0;
    const auto n = static_cast<size_t>(w.width());
    // Modes 1 and 2 depend on one coordinate only: the row's colours are
    // the same for every row (mode 2), or one colour (mode 1).
    std::vector<uint32_t> row_colours(Num == 2 ? n : 0);
    for (int32_t x = w.left; Num == 2 && x < w.right; ++x) row_colours[static_cast<size_t>(x - w.left)] = g.at(x, 0);
    const int32_t per_band = band_rows(w.width());
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(n) * (Num >= 3 ? kRoundPixelNs : kFlatPixelNs));
    // Rows of colours worked out, each thread its own.
    std::vector<uint32_t> scratch(Num >= 3 ? size_t(workers) * n * 2 : 0);
    run_bands(count, workers, [&](int64_t k, int worker) {
        const int32_t top = w.top + static_cast<int32_t>(k) * per_band, bottom = std::min(top + per_band, w.bottom);
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* row = d.row(y);
            if (Num >= 3) {
                // E's horizontal part: dw/2 - x, dw - x or x.
                const int32_t ex0 = Num == 3 ? g.dw / 2 - w.left : Num == 4 ? g.dw - w.left : w.left;
                const int32_t ey = Num == 3 ? g.dh / 2 - y : Num == 4 ? g.dh - y : y;
                uint32_t* colours = scratch.data() + size_t(worker) * n * 2;
                round_row(colours, colours + n, n, ex0, Num == 5 ? 1 : -1, ey, g.d, Color1, Color2);
                paint_key(row + w.left, colours, n, key);
            } else if (Num == 1) {
                paint_key_with(row + w.left, n, key, g.at(0, y));
            } else {
                paint_key(row + w.left, row_colours.data(), n, key);
            }
        }
    });
    d.mark_changed();
    return 0;
}
