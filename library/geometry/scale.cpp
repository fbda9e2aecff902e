// KR2Stretch, KR2Zoom and KR2Magnify: scaled copies through the platform.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// trunc(size * factor) when it is a usable target size (1 .. 2^31 - 1: the
// platform's scaled copy takes any, cut to the destination); non-positive,
// non-finite or larger results draw nothing.
bool target_size(int32_t size, double factor, int32_t& out) {
    const double v = std::trunc(size * factor);
    if (!(v >= 1 && v <= INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The source's W x H block is copied aside, then scaled onto the
// destination's (0, 0, DW, DH). The copy is black beyond the source; only
// the part over the source is held, with one black column and row beyond
// it where the block is cut. Target pixels that take only block pixels
// beyond the held part are black, so they are made black first; a target
// pixel that also takes held pixels takes the black column or row with them.
void scale(HDC dest, HDC src, int32_t width, int32_t height, double w_factor, double h_factor) {
    const int32_t w = low16(width), h = low16(height);
    int32_t dw, dh;
    if (!target_size(w, w_factor, dw) || !target_size(h, h_factor, dh)) return;
    // Between two distinct buffers, with the whole block on the source,
    // the copy would hold exactly the source's pixels: scale straight from
    // the source.
    bool direct;
    {
        SurfaceView d(dest), s(src);
        const Rect c = s.usable() ? s.clip() : Rect{};
        direct = fast_path(d, s) && d.row(0) != s.row(0) && c.left == 0 && c.top == 0 && c.right >= w && c.bottom >= h;
    }
    if (direct) {
        StretchBlt(dest, 0, 0, dw, dh, src, 0, 0, w, h, SRCCOPY);
        return;
    }
    const Rect box = writable_rect(src);
    auto held = [](int32_t size, int32_t end) { return end < size ? std::max(end, 0) + 1 : size; };
    const int32_t cw = held(w, box.right), ch = held(h, box.bottom);
    ScratchSurface copy(src, cw, ch);
    if (!copy.ok()) return;
    BitBlt(copy.dc(), 0, 0, cw, ch, src, 0, 0, SRCCOPY);
    if (cw < w || ch < h) BitBlt(dest, 0, 0, dw, dh, 0, 0, 0, BLACKNESS);
    StretchBlt(dest, 0, 0, dw, dh, copy.dc(), 0, 0, w, h, SRCCOPY);
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Stretch(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum, double hNum) {
    scale(hDestDC, hSrcDC, SrcWidth, SrcHeight, wNum, hNum);
    return 0;
}

KR32_EXPORT int32_t KR2Zoom(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum) {
    scale(hDestDC, hSrcDC, SrcWidth, SrcHeight, wNum, wNum);
    return 0;
}

KR32_EXPORT int32_t KR2Magnify(HDC hDestDC, int32_t PtX, int32_t PtY, HDC hSrcDC, int32_t Mode, int32_t Ray,
                               int32_t Zoom) {
    // Only modes 0 and 1 draw; a lens needs a positive radius and zoom, and
    // its enlarged square must be a usable size.
    if ((Mode != 0 && Mode != 1) || Ray <= 0 || Zoom <= 0) return 0;
    const int64_t side = 2 * int64_t{Zoom} * Ray;
    if (side > 65535) return 0;
    const auto s = static_cast<int32_t>(side), lens = 2 * Ray;
    const int32_t x0 = low16(PtX), y0 = low16(PtY);
    const int32_t o = s / 2 - Ray;  // the centred window in the enlarged square
    const int32_t to_x = Mode == 0 ? x0 - Ray : 0, to_y = Mode == 0 ? y0 - Ray : 0;
    SurfaceView d(hDestDC), src(hSrcDC);
    if (fast_path(d, src)) {
        // The enlarged square is the source square stretched by the whole
        // factor Zoom, which copies source pixel (u / Zoom, v / Zoom) to
        // (u, v); a source pixel outside the source leaves the new, black
        // scratch pixel. Only the window is ever copied out, so only the
        // window is made: the same pixels, without the rest of the square.
        // Only the part of the lens whose destination lies inside the
        // destination's clip can show, so only that part is made (a huge
        // lens over a small surface stays small).
        const Rect shown = intersect({to_x, to_y, to_x + lens, to_y + lens}, d.clip());
        if (shown.empty()) return 0;
        const auto sw = static_cast<size_t>(shown.width());
        std::vector<uint32_t> window(sw * static_cast<size_t>(shown.height()));
        const int32_t a0 = shown.left - to_x, a1 = shown.right - to_x;
        const int32_t first_sx = x0 - Ray + (o + a0) / Zoom, last_sx = x0 - Ray + (o + a1 - 1) / Zoom;
        int32_t previous_sy = INT32_MIN;
        for (int32_t b = shown.top - to_y; b < shown.bottom - to_y; ++b) {
            const int32_t sy = y0 - Ray + (o + b) / Zoom;
            uint32_t* out = window.data() + static_cast<size_t>(b - (shown.top - to_y)) * sw;
            if (sy == previous_sy) {  // Zoom rows in a row take one source row
                std::copy_n(out - sw, sw, out);
                continue;
            }
            previous_sy = sy;
            if (const uint32_t* line = src.span(sy, first_sx, last_sx - first_sx + 1)) {
                // Each source pixel Zoom times, the first cut by the window.
                const uint32_t* in = line - first_sx;
                int32_t sx = first_sx, left = Zoom - (o + a0) % Zoom;
                for (size_t k = 0; k < sw; ++k) {
                    out[k] = in[sx];
                    if (--left == 0) ++sx, left = Zoom;
                }
                continue;
            }
            for (int32_t a = a0; a < a1; ++a) {
                const uint32_t c = src.get(x0 - Ray + (o + a) / Zoom, sy);
                out[a - a0] = c == 0xFFFFFFFFu ? 0u : c;
            }
        }
        for (int32_t y = shown.top; y < shown.bottom; ++y)
            std::copy_n(window.data() + static_cast<size_t>(y - shown.top) * sw, sw, d.row(y) + shown.left);
        d.mark_changed();
        return 0;
    }
    // The square around the point, enlarged Zoom times; then its centred
    // window of the lens's size, over the point or at the origin. Only the
    // part of the window that the destination can change is made: the
    // stretch places each pixel by the whole square's size, so the part
    // holds what the whole square would there.
    const Rect shown = intersect({to_x, to_y, to_x + lens, to_y + lens}, writable_rect(hDestDC));
    if (shown.empty()) return 0;
    ScratchSurface enlarged(hSrcDC, shown.width(), shown.height());
    if (!enlarged.ok()) return 0;
    StretchBlt(enlarged.dc(), -(o + shown.left - to_x), -(o + shown.top - to_y), s, s, hSrcDC, x0 - Ray, y0 - Ray, lens,
               lens, SRCCOPY);
    BitBlt(hDestDC, shown.left, shown.top, shown.width(), shown.height(), enlarged.dc(), 0, 0, SRCCOPY);
    return 0;
}
