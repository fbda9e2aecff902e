// KR2Laser: the difference of whole colour values at a random distance.
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "random.h"
#include "rows_aside.h"

namespace kr32 {
namespace {

// v = |a - ((b + c) >> 1)| on packed values: an unsigned sum halved by an
// unsigned shift, then a signed subtraction and absolute value (negated as
// unsigned, so that the most negative value stays itself instead of
// overflowing). Carries and borrows cross the channels on purpose.
uint32_t laser(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t diff = a - ((b + c) >> 1);
    return static_cast<int32_t>(diff) < 0 ? 0u - diff : diff;
}

KR32_VECTOR_CLONES void laser_row(uint32_t* __restrict out, const uint32_t* __restrict below,
                                  const uint32_t* __restrict right, const uint32_t* __restrict diagonal, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = laser(below[i], right[i], diagonal[i]) & 0x00FFFFFFu;
}

// What a pixel costs on one thread.
constexpr double kLaserPixelNs = 0.3;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Laser)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                             int32_t SrcHeight, int32_t Num) {
    if (Num == 0) return 0;  // no range: nothing drawn, nothing drawn from the generator
    // One draw per call; r >= 0, so h lies in 2 .. |Num| + 1.
    const int32_t h = random_draw() % Num + 2;
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        // Every read lies below or right of its pixel, not yet written: the
        // pixels the destination cannot change are left out.
        const CallPixels dc{hDestDC}, sc{hSrcDC};
        const Rect w = intersect(r, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y)
                dc.set(x, y, laser(sc.get(x, y + h), sc.get(x + h, y), sc.get(x + h, y + h)));
        return 0;
    }
    // All three reads lie below or right of the pixel and are read before
    // they are written: rows top to bottom, each read before it is
    // written, give the literal result. Bands of rows at once, the rows
    // below a band's end that it reads copied aside first in place.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const auto n = static_cast<size_t>(w.width());
    const int32_t per_band = std::max(band_rows(w.width()), least_rows_aside(h));
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(n) * kLaserPixelNs);
    const RowsAside rows(s, w.top, w.bottom, per_band, h, w.left, w.width() + h, d.row(0) == s.row(0), workers);
    // Row y + h is fetched once for both of its reads, h columns apart.
    const size_t held = 2 * n + static_cast<size_t>(h);
    std::vector<uint32_t> scratch(static_cast<size_t>(workers) * held);
    run_bands(count, workers, [&](int64_t k, int worker) {
        uint32_t* lower = scratch.data() + static_cast<size_t>(worker) * held;
        uint32_t* right = lower + n + static_cast<size_t>(h);
        for (int32_t y = rows.band_top(k); y < rows.band_end(k); ++y) {
            rows.fetch(k, y + h, lower);
            s.fetch_row(y, w.left + h, w.width(), right);
            laser_row(d.row(y) + w.left, lower, right, lower + h, n);
        }
    });
    d.mark_changed();
    return 0;
}
