// KR2Papers: the three channels taken from offset positions.
#include <algorithm>
#include <vector>

#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "random.h"
#include "rows_aside.h"

namespace kr32 {
namespace {

// Red from below, green from the right, blue diagonally, by d, each offset
// stopping at the rectangle's last column and row.
struct Offsets {
    int64_t d, last_column, last_row;
    int64_t column(int32_t x) const { return std::min(x + d, last_column); }
    int64_t row(int32_t y) const { return std::min(y + d, last_row); }
};

uint32_t papers(uint32_t below, uint32_t right, uint32_t diagonal) {
    return rgb(red(below), green(right), blue(diagonal));
}

template <class Pixels>
uint32_t get64(const Pixels& p, int64_t x, int64_t y) {
    const bool reachable = x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX;
    return reachable ? p.get(static_cast<int32_t>(x), static_cast<int32_t>(y)) : 0xFFFFFFFFu;
}

template <class Pixels>
void papers_walk(const Pixels& d, const Pixels& s, const Rect& r, const Offsets& o) {
    for (int32_t x = r.left; x < r.right; ++x) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const int64_t xs = o.column(x), ys = o.row(y);
            d.set(x, y, papers(get64(s, x, ys), get64(s, xs, y), get64(s, xs, ys)));
        }
    }
}

// One row: pixel i takes red from below[i], green from here[j] and blue
// from below[j], j = min(i + d, cap). Indices at or past `span` lie beyond
// every surface and read the invalid colour.
KR32_VECTOR_CLONES void papers_row(uint32_t* __restrict out, const uint32_t* __restrict here,
                                   const uint32_t* __restrict below, size_t n, int32_t d, int32_t cap, int32_t span) {
    // While i + d stays below the cap the offset reads run alongside the
    // row; from there on they all read the cap column (or nothing, beyond
    // the span).
    const size_t split = static_cast<size_t>(std::clamp<int64_t>(int64_t{cap} - d, 0, static_cast<int64_t>(n)));
    for (size_t i = 0; i < split; ++i)
        out[i] = papers(below[i], here[i + static_cast<size_t>(d)], below[i + static_cast<size_t>(d)]) & 0x00FFFFFFu;
    const bool reachable = cap < span;
    const uint32_t right = reachable ? here[cap] : 0xFFFFFFFFu, diagonal = reachable ? below[cap] : 0xFFFFFFFFu;
    for (size_t i = split; i < n; ++i) out[i] = papers(below[i], right, diagonal) & 0x00FFFFFFu;
}

// What a pixel costs on one thread.
constexpr double kPapersPixelNs = 0.25;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Papers)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                              int32_t Num) {
    // One draw per call, whatever the rectangle.
    const int64_t d = int64_t{random_draw() % 4} * Num;
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    const Offsets o{d, int64_t{low16(Left)} + low16(SrcWidth) - 1, int64_t{low16(Top)} + low16(SrcHeight) - 1};
    SurfaceView dv(hDestDC), sv(hSrcDC);
    if (!fast_path(dv, sv)) {
        papers_walk(CallPixels{hDestDC}, CallPixels{hSrcDC}, up_to_writable_end(hDestDC, r), o);
        return 0;
    }
    dv.mark_changed();
    if (d < 0) {
        // Reads up and left: in place they see earlier writes; keep the
        // walk, on one thread (each row reads the rows above as written).
        papers_walk(ViewPixels{dv}, ViewPixels{sv}, up_to_writable_end(hDestDC, r), o);
        return 0;
    }
    // Reads lie at or below and right of the pixel and are never written
    // before they are read: rows top to bottom, each read before it is
    // written, give the literal result. Bands of rows at once, the rows
    // below a band's end that it reads copied aside first in place.
    const Rect w = intersect(r, dv.clip());
    if (w.empty()) return 0;
    const auto n = static_cast<size_t>(w.width());
    // Source columns the row needs: w.left .. the offset of its last column.
    const int64_t span64 = std::max<int64_t>(o.column(w.right - 1), w.right - 1) - w.left + 1;
    const auto span = static_cast<int32_t>(std::min<int64_t>(span64, 1 << 20));
    const auto reach = static_cast<int32_t>(std::min<int64_t>(d, w.height()));
    const int32_t per_band = std::max(band_rows(span), least_rows_aside(reach));
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(n) * kPapersPixelNs);
    const RowsAside rows(sv, w.top, w.bottom, per_band, reach, w.left, span, dv.row(0) == sv.row(0), workers);
    std::vector<uint32_t> scratch(static_cast<size_t>(workers) * static_cast<size_t>(span) * 2);
    const Rect sc = sv.clip();
    run_bands(count, workers, [&](int64_t k, int worker) {
        uint32_t* here = scratch.data() + static_cast<size_t>(worker) * static_cast<size_t>(span) * 2;
        uint32_t* below = here + span;
        for (int32_t y = rows.band_top(k); y < rows.band_end(k); ++y) {
            const int64_t ys = o.row(y);
            sv.fetch_row(y, w.left, span, here);
            // The row below is never the row written (unless it is this row),
            // so where it lies wholly inside the source, and on no other
            // band's rows, it is read in place.
            const uint32_t* lower = below;
            if (ys == y) {
                lower = here;
            } else if (ys > INT32_MAX) {
                std::fill(below, below + span, 0xFFFFFFFFu);
            } else if (ys >= sc.top && ys < sc.bottom && w.left >= sc.left && w.left + int64_t{span} <= sc.right &&
                       !rows.from_copy(k, static_cast<int32_t>(ys))) {
                lower = sv.row(static_cast<int32_t>(ys)) + w.left;
            } else {
                rows.fetch(k, static_cast<int32_t>(ys), below);
            }
            const int64_t cap = o.last_column - w.left;  // the last column's index in the fetched rows
            // Held to the span (at most 2^20) so that the row works in 32 bits.
            papers_row(dv.row(y) + w.left, here, lower, n, static_cast<int32_t>(std::min<int64_t>(d, span)),
                       static_cast<int32_t>(std::min<int64_t>(cap, span)), span);
        }
    });
    return 0;
}
