// KR2Precious: each colour value minus a neighbour's, as one 32-bit number.
#include <vector>

#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "rows_aside.h"

namespace kr32 {
namespace {

// Absolute value of a colour value read as signed: a colour stays as it
// is, the invalid colour (-1) becomes 1. Taken through 64 bits so that no
// value can overflow.
uint32_t magnitude(uint32_t v) {
    const int64_t s = static_cast<int32_t>(v);
    return static_cast<uint32_t>(s < 0 ? -s : s);
}

// One subtraction of the packed values: borrows run from red into green and
// from green into blue; a negative result has a top byte of 255.
uint32_t difference(uint32_t p, uint32_t q) { return magnitude(p) - magnitude(q); }

struct Neighbour {
    int32_t dx, dy;
};

void walk_by_call(HDC dest, HDC src, const Rect& r, Neighbour n) {
    const CallPixels d{dest}, s{src};
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) d.set(x, y, difference(s.get(x, y), s.get(x + n.dx, y + n.dy)));
}

// What a pixel costs on one thread.
constexpr double kPreciousPixelNs = 0.37;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Precious)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    Neighbour n;
    switch (Num) {
        case 1: n = {0, 1}; break;  // below
        case 2: n = {1, 0}; break;  // right
        case 3: n = {1, 1}; break;  // diagonal
        default: return 0;          // no neighbour: nothing drawn
    }
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    if (r.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        walk_by_call(hDestDC, hSrcDC, up_to_writable_end(hDestDC, r), n);
        return 0;
    }
    // The neighbour lies below or right of the pixel, so the walk reads it
    // before writing it: an in-place run reads only original pixels, and
    // rows top to bottom, each read whole before it is written, give the
    // literal result.
    // Bands of rows at once; in place the row below a band's end, which
    // its last row reads, is copied aside first.
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const int32_t width = w.width();
    const int32_t per_band = std::max(band_rows(width), least_rows_aside(n.dy));
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(width) * kPreciousPixelNs);
    const RowsAside rows(s, w.top, w.bottom, per_band, n.dy, w.left, width + 1, d.row(0) == s.row(0), workers);
    const size_t held = static_cast<size_t>(width) + 1;
    std::vector<uint32_t> scratch(static_cast<size_t>(workers) * held * 2);
    run_bands(count, workers, [&](int64_t k, int worker) {
        uint32_t* here = scratch.data() + static_cast<size_t>(worker) * held * 2;
        uint32_t* next = here + held;
        // The row below, fetched for one row, is the next row's own: rows
        // below are not written before they are read.
        const int32_t top = rows.band_top(k);
        s.fetch_row(top, w.left, width + 1, here);
        for (int32_t y = top; y < rows.band_end(k); ++y) {
            if (y > top) {
                if (n.dy) std::swap(here, next);
                else s.fetch_row(y, w.left, width + 1, here);
            }
            const uint32_t* q = here + n.dx;
            if (n.dy) {
                rows.fetch(k, y + 1, next);
                q = next + n.dx;
            }
            uint32_t* out = d.row(y) + w.left;
            for (int32_t i = 0; i < width; ++i) out[i] = difference(here[i], q[i]) & 0x00FFFFFFu;
        }
    });
    d.mark_changed();
    return 0;
}
