// KR2Mosaic: square blocks of averaged colour.
#include <vector>

#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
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
    if (reference_path_forced() || !d.usable() || !s.usable()) {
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
    // literal result. One band of blocks at a time, row by row: each row
    // adds its pixels to the band's block sums, then each row is painted.
    const int32_t blocks = (w - bx0) / Num;
    const Rect clip = d.clip();
    std::vector<Sum> sums(static_cast<size_t>(blocks));
    std::vector<uint32_t> row(static_cast<size_t>(w - bx0)), colours(static_cast<size_t>(blocks));
    for (int32_t by = by0; by < h; by += Num) {
        std::fill(sums.begin(), sums.end(), Sum{});
        for (int32_t j = 0; j < Num; ++j) {
            s.fetch_row(t + by + j, l + bx0, w - bx0, row.data());
            for (int32_t b = 0; b < blocks; ++b) {
                Sum& sum = sums[static_cast<size_t>(b)];
                const uint32_t* p = row.data() + static_cast<size_t>(b) * static_cast<size_t>(Num);
                for (int32_t i = 0; i < Num; ++i) sum.add(p[i]);
            }
        }
        for (int32_t b = 0; b < blocks; ++b) colours[static_cast<size_t>(b)] = sums[static_cast<size_t>(b)].average(count);
        for (int32_t j = 0; j < Num; ++j) {
            const int32_t y = t + by + j;
            if (y < clip.top || y >= clip.bottom) continue;
            uint32_t* out = d.row(y);
            for (int32_t b = 0; b < blocks; ++b) {
                const int32_t x0 = std::max(l + bx0 + b * Num, clip.left);
                const int32_t x1 = std::min(l + bx0 + (b + 1) * Num, clip.right);
                for (int32_t x = x0; x < x1; ++x) out[x] = colours[static_cast<size_t>(b)];
            }
        }
    }
    d.mark_changed();
    return 0;
}
