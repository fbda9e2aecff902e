// KR2Mosaic: square blocks of averaged colour.
#include <vector>

#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"

namespace kr32 {
namespace {

struct Sum {
    int64_t r = 0, g = 0, b = 0;
    void add(uint32_t c) { r += red(c), g += green(c), b += blue(c); }
    uint32_t average(int64_t count) const {
        return rgb(static_cast<int32_t>(r / count), static_cast<int32_t>(g / count), static_cast<int32_t>(b / count));
    }
};

// Adds a row's channels to the column sums. A column of a band sums at
// most 65535 values of 255, below 2^32.
KR32_VECTOR_CLONES void add_channels(const uint32_t* __restrict row, size_t n, uint32_t* __restrict r,
                                     uint32_t* __restrict g, uint32_t* __restrict b) {
    for (size_t i = 0; i < n; ++i) {
        r[i] += row[i] & 255;
        g[i] += (row[i] >> 8) & 255;
        b[i] += (row[i] >> 16) & 255;
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Mosaic(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, int32_t Num) {
    // Blocks need a positive size: otherwise nothing is drawn.
    if (Num <= 0) return 0;
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    // Blocks end exactly at the right and bottom edges; the strips of
    // W mod Num columns at the left and H mod Num rows at the top stay.
    const int32_t bx0 = w % Num, by0 = h % Num;
    if (bx0 >= w || by0 >= h) return 0;
    const int64_t count = int64_t{Num} * Num;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        for (int32_t bx = bx0; bx < w; bx += Num) {
            for (int32_t by = by0; by < h; by += Num) {
                Sum sum;
                for (int32_t i = 0; i < Num; ++i)
                    for (int32_t j = 0; j < Num; ++j) sum.add(GetPixel(hSrcDC, l + bx + i, t + by + j));
                const uint32_t c = sum.average(count);
                for (int32_t i = 0; i < Num; ++i)
                    for (int32_t j = 0; j < Num; ++j) SetPixelV(hDestDC, l + bx + i, t + by + j, c);
            }
        }
        return 0;
    }
    // All reads of a block come before its writes and blocks do not
    // overlap, so any order of blocks and of pixels within them gives the
    // literal result. One band of blocks at a time: its rows are added up
    // column by column, then each block sums its columns, and the painted
    // row is made once and copied into every row of the band.
    const int32_t blocks = (w - bx0) / Num;
    const auto width = static_cast<size_t>(w - bx0);
    const Rect clip = d.clip();
    std::vector<uint32_t> row(width), painted(width), red_sum(width), green_sum(width), blue_sum(width);
    for (int32_t by = by0; by < h; by += Num) {
        std::fill(red_sum.begin(), red_sum.end(), 0u);
        std::fill(green_sum.begin(), green_sum.end(), 0u);
        std::fill(blue_sum.begin(), blue_sum.end(), 0u);
        for (int32_t j = 0; j < Num; ++j) {
            s.fetch_row(t + by + j, l + bx0, static_cast<int32_t>(width), row.data());
            add_channels(row.data(), width, red_sum.data(), green_sum.data(), blue_sum.data());
        }
        for (int32_t b = 0; b < blocks; ++b) {
            Sum sum;
            for (int32_t i = 0; i < Num; ++i) {
                const size_t x = static_cast<size_t>(b) * static_cast<size_t>(Num) + static_cast<size_t>(i);
                sum.r += red_sum[x], sum.g += green_sum[x], sum.b += blue_sum[x];
            }
            std::fill_n(painted.begin() + static_cast<ptrdiff_t>(b) * Num, Num, sum.average(count));
        }
        const int32_t x0 = std::max(l + bx0, clip.left), x1 = std::min(l + w, clip.right);
        if (x0 >= x1) continue;
        for (int32_t j = 0; j < Num; ++j) {
            const int32_t y = t + by + j;
            if (y < clip.top || y >= clip.bottom) continue;
            std::copy(painted.begin() + (x0 - l - bx0), painted.begin() + (x1 - l - bx0), d.row(y) + x0);
        }
    }
    d.mark_changed();
    return 0;
}
