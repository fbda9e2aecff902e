// KR2Outline: a black-and-white contour drawing.
#include <cstdlib>
#include <vector>

#include "bands.h"
#include "blocks.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// Brightness steps q = (R + G + B) / (3 * Num). Only equality of steps
// matters, so the divisor's sign does not; divisors above 765 put every
// pixel on step 0. Otherwise s / d is (s * m) >> 21 with m = ceil(2^21 / d),
// exact because s * (m * d - 2^21) < 766 * 765 < 2^21.
struct Steps {
    int64_t divisor;  // |3 * Num|
    uint32_t magic;
    explicit Steps(int32_t num)
        : divisor(std::llabs(3 * int64_t{num})),
          magic(divisor > 765 ? 0 : static_cast<uint32_t>(((int64_t{1} << 21) + divisor - 1) / divisor)) {}
    int64_t literal(uint32_t c) const { return (red(c) + green(c) + blue(c)) / divisor; }
    uint32_t operator()(uint32_t c) const { return ((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255)) * magic >> 21; }
};

KR32_VECTOR_CLONES void steps_of(const uint32_t* __restrict px, size_t n, Steps steps, uint32_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = steps(px[i]);
}

KR32_VECTOR_CLONES void contour_row(const uint32_t* __restrict cur, const uint32_t* __restrict up, size_t n,
                                    uint32_t* __restrict out) {
    for (size_t i = 1; i < n; ++i) out[i - 1] = (cur[i] == cur[i - 1]) & (cur[i] == up[i]) ? 0x00FFFFFFu : 0u;
}

// What a pixel costs on one thread.
constexpr double kOutlinePixelNs = 0.6;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Outline)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                               int32_t Num) {
    if (Num == 0) return 0;  // no step: nothing drawn
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    // The copy's pixels (x, y) for x, y >= 1 land at (l + x, t + y): only the
    // part that lands on what the destination can change is made, with the
    // column and row before it that its pixels are compared with.
    const Rect out = intersect({l + 1, t + 1, l + w, t + h}, writable_rect(hDestDC));
    if (out.empty()) return 0;
    const int32_t ox = out.left - l - 1, oy = out.top - t - 1;  // the part's corner in the whole copy
    const int32_t cw = out.width() + 1, ch = out.height() + 1;
    // Every read comes from a private copy, so an in-place run is safe; a
    // copy pixel whose source lies outside stays black.
    ScratchSurface copy(hSrcDC, cw, ch);
    if (!copy.ok()) return 0;
    block_transfer(copy.dc(), 0, 0, cw, ch, hSrcDC, l + ox, t + oy, SRCCOPY);
    const Steps steps(Num);
    SurfaceView d(hDestDC), c(copy.dc());
    if (!fast_path(d, c)) {
        const CallPixels dc{hDestDC}, cc{copy.dc()};
        for (int32_t x = out.left - l; x < out.right - l; ++x) {
            for (int32_t y = out.top - t; y < out.bottom - t; ++y) {
                const int64_t q = steps.literal(cc.get(x - ox, y - oy));
                dc.set(l + x, t + y, 0);
                if (q == steps.literal(cc.get(x - 1 - ox, y - oy)) && q == steps.literal(cc.get(x - ox, y - 1 - oy)))
                    dc.set(l + x, t + y, 0x00FFFFFF);
            }
        }
        return 0;
    }
    // Every read is of the copy: bands of rows at once, each working out
    // its first row's upper neighbours itself.
    const auto n = static_cast<size_t>(cw);  // with the column to the left
    using Steps2 = std::pair<std::vector<uint32_t>, std::vector<uint32_t>>;
    auto make = [n] { return Steps2(n, n); };
    for_each_row_band_with(out.top, out.bottom, cw, kOutlinePixelNs, make, [&](int32_t top, int32_t bottom, Steps2& m) {
        auto& [up, cur] = m;
        steps_of(c.row(top - 1 - t - oy), n, steps, up.data());
        for (int32_t y = top; y < bottom; ++y) {
            steps_of(c.row(y - t - oy), n, steps, cur.data());
            contour_row(cur.data(), up.data(), n, d.row(y) + out.left);
            std::swap(up, cur);
        }
    });
    d.mark_changed();
    return 0;
}
