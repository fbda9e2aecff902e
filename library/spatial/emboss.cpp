// KR2Emboss: relief of the red channel, tinted by a colour.
#include <cstdlib>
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

// v = |a - b + 128| from the reds of the pixel and of its lower-right
// neighbour; the three channels from the same unclamped v, then clamped.
struct Relief {
    int32_t green_shift, blue_shift;  // Cg - Cr and Cb - Cr
    uint32_t operator()(uint32_t c, uint32_t lower_right) const {
        const int32_t v = std::abs(red(c) - red(lower_right) + 128);
        return rgb(clamp255(v), clamp255(v + green_shift), clamp255(v + blue_shift));
    }
};

KR32_VECTOR_CLONES void relief_row(uint32_t* __restrict out, const uint32_t* __restrict cur,
                                   const uint32_t* __restrict below_right, size_t n, Relief relief) {
    for (size_t i = 0; i < n; ++i) out[i] = relief(cur[i], below_right[i]);
}

// What a pixel costs on one thread.
constexpr double kEmbossPixelNs = 0.3;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Emboss)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, COLORREF Color) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    const Relief relief{green(Color) - red(Color), blue(Color) - red(Color)};
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        const CallPixels dc{hDestDC}, sc{hSrcDC};
        const Rect w = up_to_writable_end(hDestDC, r);
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y) dc.set(x, y, relief(sc.get(x, y), sc.get(x + 1, y + 1)));
        return 0;
    }
    // The lower-right neighbour is read before it is written, so an
    // in-place run reads only original pixels: rows top to bottom, each
    // read before it is written, give the literal result. Bands of rows at
    // once: in place a band's last row reads the next band's first, which
    // that band may have written; so each band's first row is copied aside
    // first, for the band above to read.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const auto n = static_cast<size_t>(w.width());
    const bool in_place = d.row(0) == s.row(0);
    const int32_t per_band = band_rows(w.width());
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(n) * kEmbossPixelNs);
    std::vector<uint32_t> next_rows(in_place && workers > 1 ? size_t(count) * n : 0);
    auto band = [&](int64_t k, int32_t& top, int32_t& bottom) {
        top = w.top + static_cast<int32_t>(k) * per_band;
        bottom = std::min(top + per_band, w.bottom);
    };
    if (!next_rows.empty())
        run_bands(count, workers, [&](int64_t k, int) {
            int32_t top, bottom;
            band(k, top, bottom);
            if (bottom < w.bottom) s.fetch_row(bottom, w.left + 1, w.width(), next_rows.data() + size_t(k) * n);
        });
    std::vector<uint32_t> scratch(size_t(workers) * n * 2);
    run_bands(count, workers, [&](int64_t k, int worker) {
        int32_t top, bottom;
        band(k, top, bottom);
        uint32_t* cur = scratch.data() + size_t(worker) * n * 2;
        uint32_t* below = cur + n;
        for (int32_t y = top; y < bottom; ++y) {
            s.fetch_row(y, w.left, w.width(), cur);
            if (y + 1 == bottom && bottom < w.bottom && !next_rows.empty())
                std::copy_n(next_rows.data() + size_t(k) * n, n, below);
            else
                s.fetch_row(y + 1, w.left + 1, w.width(), below);
            relief_row(d.row(y) + w.left, cur, below, n, relief);
        }
    });
    d.mark_changed();
    return 0;
}
