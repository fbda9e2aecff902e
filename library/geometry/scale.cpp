// KR2Stretch, KR2Zoom and KR2Magnify: scaled copies through the platform.
//
// On the calling thread alone: the scaled copies are the platform's (one
// call, on one thread: a surface is drawn by one thread at a time), and
// the enlargement in place makes its rows from the bottom up, each reading
// rows above it that the walk writes later: bands would write rows that
// other bands have yet to read.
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
#include "seam.h"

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

// For each of the first `shown` destination indices along an axis, the
// source index the platform's scaled copy takes from `size` onto `target`
// in `mode`: the indices themselves, 0 .. size - 1 as colours, stretched
// as a one-pixel line. Empty when it cannot be had.
std::vector<int32_t> index_map(HDC like, int32_t mode, int32_t size, int32_t target, int32_t shown, bool across) {
    ScratchSurface indices(like, across ? size : 1, across ? 1 : size), landed(like, across ? shown : 1, across ? 1 : shown);
    if (!indices.ok() || !landed.ok()) return {};
    {
        // Released before the stretch reads the indices.
        SurfaceView in(indices.dc());
        if (!in.usable()) return {};
        for (int32_t k = 0; k < size; ++k) (across ? in.row(0)[k] : in.row(k)[0]) = static_cast<uint32_t>(k);
        in.mark_changed();
    }
    SetStretchBltMode(landed.dc(), mode);
    if (across) StretchBlt(landed.dc(), 0, 0, target, 1, indices.dc(), 0, 0, size, 1, SRCCOPY);
    else StretchBlt(landed.dc(), 0, 0, 1, target, indices.dc(), 0, 0, 1, size, SRCCOPY);
    SurfaceView out(landed.dc());
    if (!out.usable()) return {};
    std::vector<int32_t> from(static_cast<size_t>(shown));
    for (int32_t k = 0; k < shown; ++k) from[static_cast<size_t>(k)] = static_cast<int32_t>(across ? out.row(0)[k] : out.row(k)[0]);
    return from;
}

// In place and enlarging on both axes (each destination pixel takes one
// source pixel, in any of the modes that do not blend), with the whole
// block on the surface: destination index k takes a source index no
// larger than k on each axis, so rows made from the bottom up, each from
// its right end, read only pixels not yet written. No copy of the block is
// needed. The indices come from the platform's own scaled copy of a line
// of indices, so they are its choice. False when this does not apply.
bool enlarge_in_place(HDC dc, int32_t w, int32_t h, int32_t dw, int32_t dh) {
    if (dw < w || dh < h) return false;
    const int32_t mode = GetStretchBltMode(dc);
    if (mode != BLACKONWHITE && mode != WHITEONBLACK && mode != COLORONCOLOR) return false;
    SurfaceView d(dc);
    if (!fast_path(d)) return false;
    const Rect c = d.clip();
    if (c.left != 0 || c.top != 0 || c.right < w || c.bottom < h) return false;
    const int32_t cols = std::min(dw, c.right), rows = std::min(dh, c.bottom);
    const std::vector<int32_t> from_x = index_map(dc, mode, w, dw, cols, true);
    const std::vector<int32_t> from_y = index_map(dc, mode, h, dh, rows, false);
    if (from_x.size() != static_cast<size_t>(cols) || from_y.size() != static_cast<size_t>(rows)) return false;
    for (int32_t k = 0; k < cols; ++k)
        if (from_x[static_cast<size_t>(k)] < 0 || from_x[static_cast<size_t>(k)] > k) return false;
    for (int32_t k = 0; k < rows; ++k)
        if (from_y[static_cast<size_t>(k)] < 0 || from_y[static_cast<size_t>(k)] > k) return false;
    for (int32_t y = rows - 1; y >= 0; --y) {
        uint32_t* out = d.row(y);
        const int32_t sy = from_y[static_cast<size_t>(y)];
        if (y + 1 < rows && from_y[static_cast<size_t>(y) + 1] == sy) {  // an enlarged row again
            std::copy_n(d.row(y + 1), cols, out);
            continue;
        }
        const uint32_t* in = d.row(sy);
        for (int32_t x = cols - 1; x >= 0; --x) out[x] = in[from_x[static_cast<size_t>(x)]];
    }
    d.mark_changed();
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
    // With the whole block on the source, the copy would hold exactly the
    // source's pixels: scale straight from the source, between two distinct
    // buffers, or shrinking onto the source itself where the platform reads
    // it as it was.
    bool direct, in_place;
    {
        SurfaceView d(dest), s(src);
        const Rect c = s.usable() ? s.clip() : Rect{};
        in_place = fast_path(d, s) && d.row(0) == s.row(0);
        const bool shrinking_onto_itself = in_place && dw <= w && dh <= h && stretches_onto_itself();
        direct = fast_path(d, s) && (!in_place || shrinking_onto_itself) && c.left == 0 && c.top == 0 && c.right >= w &&
                 c.bottom >= h;
    }
    if (direct) {
        StretchBlt(dest, 0, 0, dw, dh, src, 0, 0, w, h, SRCCOPY);
        return;
    }
    if (in_place && enlarge_in_place(dest, w, h, dw, dh)) return;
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

KR32_EFFECT(KR2Stretch)(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum, double hNum) {
    scale(hDestDC, hSrcDC, SrcWidth, SrcHeight, wNum, hNum);
    return 0;
}

KR32_EFFECT(KR2Zoom)(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum) {
    scale(hDestDC, hSrcDC, SrcWidth, SrcHeight, wNum, wNum);
    return 0;
}

KR32_EFFECT(KR2Magnify)(HDC hDestDC, int32_t PtX, int32_t PtY, HDC hSrcDC, int32_t Mode, int32_t Ray,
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
        const int32_t a0 = shown.left - to_x, a1 = shown.right - to_x;
        const int32_t b0 = shown.top - to_y, b1 = shown.bottom - to_y;
        const int32_t first_sx = x0 - Ray + (o + a0) / Zoom, last_sx = x0 - Ray + (o + a1 - 1) / Zoom;
        auto source_row = [&](int32_t b) { return y0 - Ray + (o + b) / Zoom; };
        // The lens may lie on its own source. Row b is drawn on the
        // surface's row to_y + b from source row source_row(b), and
        // to_y + b - source_row(b) grows with b; so the rows drawn below
        // their source are made first, from the bottom up, then the others
        // from the top down, and no row is read after it is drawn over.
        // Each row's source pixels are taken into `line` before it is drawn.
        std::vector<uint32_t> line(static_cast<size_t>(last_sx - first_sx + 1));
        auto out_row = [&](int32_t b) { return d.row(to_y + b) + shown.left; };
        int32_t made = INT32_MIN;  // the last row made, and its source row
        auto make = [&](int32_t b) {
            const int32_t sy = source_row(b);
            uint32_t* out = out_row(b);
            if (made != INT32_MIN && source_row(made) == sy) {  // Zoom rows in a row take one source row
                std::copy_n(out_row(made), sw, out);
                made = b;
                return;
            }
            made = b;
            if (const uint32_t* span = src.span(sy, first_sx, last_sx - first_sx + 1)) {
                std::copy_n(span, line.size(), line.data());
            } else {
                for (int32_t sx = first_sx; sx <= last_sx; ++sx) {
                    const uint32_t c = src.get(sx, sy);
                    line[static_cast<size_t>(sx - first_sx)] = c == 0xFFFFFFFFu ? 0u : c;
                }
            }
            // Each source pixel Zoom times, the first cut by the window.
            size_t at = 0;
            int32_t left = Zoom - (o + a0) % Zoom;
            for (size_t k = 0; k < sw; ++k) {
                out[k] = line[at];
                if (--left == 0) ++at, left = Zoom;
            }
        };
        int32_t split = b0;  // rows [b0, split) are drawn at or above their source
        while (split < b1 && to_y + split <= source_row(split)) ++split;
        for (int32_t b = b1 - 1; b >= split; --b) make(b);
        made = INT32_MIN;
        for (int32_t b = b0; b < split; ++b) make(b);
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
