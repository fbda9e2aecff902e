// KR2Blur: every second row shifted right, an interlaced smear.
#include <algorithm>
#include <vector>

#include "bands.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"

namespace kr32 {
namespace {

// Rows T, T + 2, ...; in each, x from the rectangle's last column down to
// L + Num - 1 (not below 0), source (x, y) written at (x + Num, y).
// Positions are 64-bit: Num is used whole. Each row reads and writes only
// itself, and a step whose write misses `box` (what the destination can
// change) changes nothing: only the rows and steps that write inside it are
// taken, in their order.
template <class Pixels>
void blur_walk(const Pixels& d, const Pixels& s, const Rect& r, int32_t num, const Rect& box) {
    const int64_t low = std::max<int64_t>({int64_t{r.left} + num - 1, 0, int64_t{box.left} - num});
    const int64_t high = std::min<int64_t>(int64_t{r.right} - 1, int64_t{box.right} - 1 - num);
    const int32_t first_row = r.top + std::max(0, (box.top - r.top + 1) / 2 * 2);
    for (int32_t y = first_row; y < std::min(r.bottom, box.bottom); y += 2) {
        for (int64_t x = high; x >= low; --x) {
            const uint32_t c = s.get(static_cast<int32_t>(x), y);
            const int64_t to = x + num;
            if (to >= INT32_MIN && to <= INT32_MAX) d.set(static_cast<int32_t>(to), y, c);
        }
    }
}

// What a pixel costs on one thread (every second row moved).
constexpr double kBlurPixelNs = 0.1;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Blur)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                            int32_t Num) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        blur_walk(CallPixels{hDestDC}, CallPixels{hSrcDC}, r, Num, writable_rect(hDestDC));
        return 0;
    }
    d.mark_changed();
    // Each row reads and writes only itself: bands of rows at once.
    const Rect dc = d.clip();
    const int32_t rows_from = std::max(r.top, dc.top), rows_to = std::min(r.bottom, dc.bottom);
    if (Num < 0) {
        // Shifting left, an in-place row reads what it wrote: keep the walk.
        for_each_row_band(rows_from, rows_to, r.width(), kBlurPixelNs, [&](int32_t top, int32_t bottom) {
            blur_walk(ViewPixels{d}, ViewPixels{s}, r, Num, {dc.left, top, dc.right, bottom});
        });
        return 0;
    }
    // Shifting right (or not at all), the row is read right to left ahead of
    // every write, so each row becomes a copy of the row as it was.
    const int64_t low = int64_t{r.left} + Num - 1, high = int64_t{r.right} - 1;
    if (low > high) return 0;
    // Destination columns [low + Num, high + Num] limited to the clip.
    const int64_t first = std::max<int64_t>(low + Num, dc.left), last = std::min<int64_t>(high + Num, dc.right - 1);
    if (first > last) return 0;
    const auto count = static_cast<int32_t>(last - first + 1);
    auto make = [count] { return std::vector<uint32_t>(static_cast<size_t>(count)); };
    for_each_row_band_with(rows_from, rows_to, count, kBlurPixelNs, make,
                           [&](int32_t top, int32_t bottom, std::vector<uint32_t>& row) {
        for (int32_t y = top + (top - r.top) % 2; y < bottom; y += 2) {  // rows T, T + 2, ...
            s.fetch_row(y, static_cast<int32_t>(first - Num), count, row.data());
            uint32_t* out = d.row(y) + first;
            for (int32_t i = 0; i < count; ++i) out[i] = row[static_cast<size_t>(i)] & 0x00FFFFFFu;
        }
    });
    return 0;
}
