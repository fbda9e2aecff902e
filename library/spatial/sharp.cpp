// KR2Sharp: sharpening against the upper-left neighbour.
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

// c + (c - p) / n per channel, the division signed and truncating, clamped.
template <int N>
uint32_t sharpen(uint32_t c, uint32_t p) {
    auto ch = [](int32_t a, int32_t b) { return clamp255(a + (a - b) / N); };
    return rgb(ch(red(c), red(p)), ch(green(c), green(p)), ch(blue(c), blue(p)));
}

template <int N>
KR32_VECTOR_CLONES void sharpen_row(uint32_t* __restrict out, const uint32_t* __restrict cur,
                                    const uint32_t* __restrict upper_left, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = sharpen<N>(cur[i], upper_left[i]);
}

// What a pixel costs on one thread; the diagonals of a band at least.
constexpr double kSharpPixelNs = 0.5;
constexpr int32_t kDiagonals = 512;

template <int N>
void run(HDC dest, HDC src, const Rect& r) {
    SurfaceView d(dest), s(src);
    if (!fast_path(d, s)) {
        const CallPixels dc{dest}, sc{src};
        const Rect w = up_to_writable_end(dest, r);
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y) dc.set(x, y, sharpen<N>(sc.get(x, y), sc.get(x - 1, y - 1)));
        return;
    }
    // In place the upper-left neighbour is already sharpened (or lies
    // outside the walk) and the pixel itself is not: the neighbour comes
    // before the pixel row by row as column by column, so rows top to
    // bottom give the literal walk's result.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return;
    using Rows = std::pair<std::vector<uint32_t>, std::vector<uint32_t>>;
    if (d.row(0) != s.row(0)) {
        // Between two surfaces nothing read is written: bands of rows.
        const auto n = static_cast<size_t>(w.width());
        auto make = [n] { return Rows(n, n); };
        for_each_row_band_with(w.top, w.bottom, w.width(), kSharpPixelNs, make, [&](int32_t top, int32_t bottom, Rows& m) {
            auto& [cur, upper] = m;
            for (int32_t y = top; y < bottom; ++y) {
                s.fetch_row(y - 1, w.left - 1, w.width(), upper.data());
                s.fetch_row(y, w.left, w.width(), cur.data());
                sharpen_row<N>(d.row(y) + w.left, cur.data(), upper.data(), n);
            }
        });
        d.mark_changed();
        return;
    }
    // In place a pixel reads only itself and that neighbour, both on its
    // diagonal x - y: bands of diagonals are apart from each other, and
    // each band's rows top to bottom keep its diagonals' order. (Wide bands:
    // a row's stretch of a band is worth its reads.)
    const int32_t first = w.left - (w.bottom - 1), end = w.right - w.top;
    const int32_t least = least_band(kDiagonals);
    const size_t most = static_cast<size_t>(std::min(std::max(band_rows(w.height()), least), end - first));
    auto make = [most] { return Rows(most, most); };
    for_each_row_band_with(
        first, end, w.height(), kSharpPixelNs, make,
        [&](int32_t d0, int32_t d1, Rows& m) {
            auto& [cur, upper] = m;
            for (int32_t y = w.top; y < w.bottom; ++y) {
                const int32_t x0 = std::max(w.left, d0 + y), x1 = std::min(w.right, d1 + y);
                if (x0 >= x1) continue;
                s.fetch_row(y - 1, x0 - 1, x1 - x0, upper.data());
                s.fetch_row(y, x0, x1 - x0, cur.data());
                sharpen_row<N>(d.row(y) + x0, cur.data(), upper.data(), static_cast<size_t>(x1 - x0));
            }
        },
        least);
    d.mark_changed();
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Sharp)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                             int32_t Num) {
    // The walk starts one column and one row in.
    Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    r.left += 1;
    r.top += 1;
    if (r.empty()) return 0;
    switch (std::clamp(Num, 2, 5)) {
        case 2: run<2>(hDestDC, hSrcDC, r); break;
        case 3: run<3>(hDestDC, hSrcDC, r); break;
        case 4: run<4>(hDestDC, hSrcDC, r); break;
        default: run<5>(hDestDC, hSrcDC, r); break;
    }
    return 0;
}
