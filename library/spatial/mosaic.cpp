// KR2Mosaic: square blocks of averaged colour.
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

// The blocks worth working out: those that reach the pixels the
// destination can change. Each block reads only its own square and all its
// reads come before its writes, and blocks do not overlap: a block that
// changes nothing leaves nothing for another to see.
struct BlockRange {
    int64_t first_x, end_x, first_y, end_y;  // block indices, [first, end)
};

BlockRange blocks_over(const Rect& writable, int64_t x0, int64_t y0, int64_t blocks_x, int64_t blocks_y, int64_t num) {
    auto first = [num](int64_t edge, int64_t origin) { return std::max<int64_t>(0, (edge - origin) / num - 1); };
    auto end = [num](int64_t edge, int64_t origin, int64_t count) {
        return std::clamp<int64_t>((edge - origin + num - 1) / num, 0, count);
    };
    return {first(writable.left, x0), end(writable.right, x0, blocks_x), first(writable.top, y0),
            end(writable.bottom, y0, blocks_y)};
}

// The channel sums of a block over `count` pixels whose `inside` pixels
// were added: every other pixel lies outside what the source shows and
// reads the invalid colour, 255 in each channel.
void add_invalid(Sum& sum, int64_t outside) { sum.r += 255 * outside, sum.g += 255 * outside, sum.b += 255 * outside; }

// What a pixel costs on one thread.
constexpr double kMosaicPixelNs = 0.45;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Mosaic)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                       int32_t Num) {
    // Blocks need a positive size: otherwise nothing is drawn.
    if (Num <= 0) return 0;
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    // Blocks end exactly at the right and bottom edges; the strips of
    // W mod Num columns at the left and H mod Num rows at the top stay.
    const int32_t bx0 = w % Num, by0 = h % Num;
    if (bx0 >= w || by0 >= h) return 0;
    const int64_t count = int64_t{Num} * Num;
    const int64_t ox = l + bx0, oy = t + by0;  // the first block's corner
    const int64_t blocks_x = (w - bx0) / Num, blocks_y = (h - by0) / Num;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        // Pixels outside the source's clip box read the invalid colour: they
        // are counted, not read one by one.
        const Rect readable = writable_rect(hSrcDC), writable = writable_rect(hDestDC);
        const BlockRange range = blocks_over(writable, ox, oy, blocks_x, blocks_y, Num);
        for (int64_t kx = range.first_x; kx < range.end_x; ++kx) {
            for (int64_t ky = range.first_y; ky < range.end_y; ++ky) {
                const auto x = static_cast<int32_t>(ox + kx * Num), y = static_cast<int32_t>(oy + ky * Num);
                const Rect block{x, y, x + Num, y + Num};
                const Rect in = intersect(block, readable);
                Sum sum;
                int64_t read = 0;
                for (int32_t i = in.left; i < in.right; ++i)
                    for (int32_t j = in.top; j < in.bottom; ++j, ++read) sum.add(GetPixel(hSrcDC, i, j));
                add_invalid(sum, count - read);
                const uint32_t c = sum.average(count);
                const Rect out = intersect(block, writable);
                for (int32_t i = out.left; i < out.right; ++i)
                    for (int32_t j = out.top; j < out.bottom; ++j) SetPixelV(hDestDC, i, j, c);
            }
        }
        return 0;
    }
    // One band of blocks at a time: the rows the source shows are added up
    // column by column over the columns it shows, each block sums its
    // columns and counts the rest as invalid, and the painted row is made
    // once and copied into every row of the band.
    const Rect readable = s.clip(), writable = d.clip();
    const BlockRange range = blocks_over(writable, ox, oy, blocks_x, blocks_y, Num);
    if (range.first_x >= range.end_x || range.first_y >= range.end_y) return 0;
    const int64_t band_left = ox + range.first_x * Num, band_right = ox + range.end_x * Num;
    const auto sums_left = static_cast<int32_t>(std::max<int64_t>(band_left, readable.left));
    const auto sums_right = static_cast<int32_t>(std::min<int64_t>(band_right, readable.right));
    const auto sums = static_cast<size_t>(std::max(sums_right - sums_left, 0));
    const auto paint_left = static_cast<int32_t>(std::max<int64_t>(band_left, writable.left));
    const auto paint_right = static_cast<int32_t>(std::min<int64_t>(band_right, writable.right));
    // Each band of blocks reads and writes its own rows alone: bands of
    // them at once, each thread with rows of sums of its own.
    struct Sums {
        std::vector<uint32_t> row, red_sum, green_sum, blue_sum, painted;
    };
    const auto painted_size = static_cast<size_t>(std::max(paint_right - paint_left, 0));
    auto make = [&] {
        return Sums{std::vector<uint32_t>(sums), std::vector<uint32_t>(sums), std::vector<uint32_t>(sums),
                    std::vector<uint32_t>(sums), std::vector<uint32_t>(painted_size)};
    };
    const int64_t band_pixels = int64_t{Num} * std::max<int64_t>(band_right - band_left, 1);
    for_each_row_band_with(
        static_cast<int32_t>(range.first_y), static_cast<int32_t>(range.end_y), band_pixels, kMosaicPixelNs, make,
        [&](int32_t first, int32_t end, Sums& m) {
            auto& [row, red_sum, green_sum, blue_sum, painted] = m;
            for (int64_t ky = first; ky < end; ++ky) {
                const auto y0 = static_cast<int32_t>(oy + ky * Num);
                std::fill(red_sum.begin(), red_sum.end(), 0u);
                std::fill(green_sum.begin(), green_sum.end(), 0u);
                std::fill(blue_sum.begin(), blue_sum.end(), 0u);
                const int32_t rows_from = std::max(y0, readable.top), rows_to = std::min(y0 + Num, readable.bottom);
                const int64_t rows_read = std::max(rows_to - rows_from, 0);
                if (sums > 0)
                    for (int32_t y = rows_from; y < rows_to; ++y) {
                        s.fetch_row(y, sums_left, static_cast<int32_t>(sums), row.data());
                        add_channels(row.data(), sums, red_sum.data(), green_sum.data(), blue_sum.data());
                    }
                for (int64_t kx = range.first_x; kx < range.end_x; ++kx) {
                    const int64_t x0 = ox + kx * Num, x1 = x0 + Num;
                    const int64_t from = std::max<int64_t>(x0, sums_left), to = std::min<int64_t>(x1, sums_right);
                    Sum sum;
                    for (int64_t x = from; x < to; ++x) {
                        const auto i = static_cast<size_t>(x - sums_left);
                        sum.r += red_sum[i], sum.g += green_sum[i], sum.b += blue_sum[i];
                    }
                    const int64_t columns_read = std::max<int64_t>(to - from, 0);
                    add_invalid(sum, count - columns_read * rows_read);
                    const uint32_t c = sum.average(count);
                    const int64_t p0 = std::max<int64_t>(x0, paint_left), p1 = std::min<int64_t>(x1, paint_right);
                    if (p0 < p1) std::fill(painted.begin() + (p0 - paint_left), painted.begin() + (p1 - paint_left), c);
                }
                if (paint_left >= paint_right) continue;
                for (int32_t y = std::max(y0, writable.top); y < std::min(y0 + Num, writable.bottom); ++y)
                    std::copy(painted.begin(), painted.end(), d.row(y) + paint_left);
            }
        });
    d.mark_changed();
    return 0;
}
