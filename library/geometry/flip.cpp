// KR2Flip: a rectangle mirrored in place or beside itself.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bands.h"
#include "blocks.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// Target of copy pixel (i, j): x = x0 + dx * i, y = y0 + dy * j, each a
// reflection about a line through the rectangle or its edge.
struct Mirror {
    int32_t x0, dx, y0, dy;
};

bool mirror_for(int32_t num, int32_t l, int32_t t, int32_t w, int32_t h, Mirror& m) {
    switch (num) {
        case 1:
            m = {l + w, -1, t, 1};
            return true;  // horizontal
        case 2:
            m = {l, 1, t + h, -1};
            return true;  // vertical
        case 3:
            m = {l + 2 * w, -1, t, 1};
            return true;  // right
        case 4:
            m = {l, -1, t, 1};
            return true;  // left
        case 5:
            m = {l, 1, t + 2 * h, -1};
            return true;  // down
        case 6:
            m = {l, 1, t, -1};
            return true;  // up
        default:
            return false;
    }
}

// Copy pixels in[0..n) to out[0], out[Step], out[2 * Step], ...; keyed
// rows keep the destination where the copy has the key colour.
// out[0], out[-1], ..., out[-(n - 1)] = in[0..n): eight pixels at a time,
// turned end for end in a vector register (the compiler leaves a loop that
// stores backwards one pixel at a time).
KR32_VECTOR_CLONES void reverse_copy(uint32_t* __restrict out, const uint32_t* __restrict in, size_t n) {
    using Eight = uint32_t __attribute__((vector_size(32)));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Eight v;
        std::memcpy(&v, in + i, sizeof v);
        v = __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
        std::memcpy(out - static_cast<ptrdiff_t>(i) - 7, &v, sizeof v);
    }
    for (; i < n; ++i) out[-static_cast<ptrdiff_t>(i)] = in[i];
}

// p[0..n) turned end for end in place: eight pixels from each end at a time.
KR32_VECTOR_CLONES void reverse_in_place(uint32_t* p, size_t n) {
    using Eight = uint32_t __attribute__((vector_size(32)));
    size_t i = 0, j = n;
    for (; j - i >= 16; i += 8, j -= 8) {
        Eight front, back;
        std::memcpy(&front, p + i, sizeof front);
        std::memcpy(&back, p + j - 8, sizeof back);
        front = __builtin_shufflevector(front, front, 7, 6, 5, 4, 3, 2, 1, 0);
        back = __builtin_shufflevector(back, back, 7, 6, 5, 4, 3, 2, 1, 0);
        std::memcpy(p + i, &back, sizeof back);
        std::memcpy(p + j - 8, &front, sizeof front);
    }
    std::reverse(p + i, p + j);
}

template <int Step>
KR32_VECTOR_CLONES void mirror_row(uint32_t* __restrict out, const uint32_t* __restrict in, size_t n, bool keyed,
                                   uint32_t key) {
    const auto step = static_cast<ptrdiff_t>(Step);
    if (!keyed) {
        if (Step < 0) return reverse_copy(out, in, n);
        for (size_t i = 0; i < n; ++i) out[static_cast<ptrdiff_t>(i) * step] = in[i];
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t& target = out[static_cast<ptrdiff_t>(i) * step];
        target = in[i] == key ? target : in[i];
    }
}

// What a pixel costs on one thread.
constexpr double kFlipPixelNs = 0.11;

// Straight from the source's view, without a copy. Every source pixel has
// a target of its own, so only the reads need care: each source row is
// taken aside before anything is written (a row of the rectangle mirrored
// onto itself), and in place, where a destination row is itself the source
// row of another step (the vertical mirror), the two rows are taken aside
// together and written together. Reads outside the source stand for the
// copy's untouched black.
//
// The steps, or pairs of steps, touch rows of their own alone (a pair its
// two rows; a step its source row and a destination row that no step in
// the walk reads): bands of steps at once, each pair written by the band
// that holds its first step.
void mirror_rows(SurfaceView& d, const SurfaceView& s, int32_t src_x, int32_t t, int32_t j0, int32_t j1,
                 int32_t out_x, const Mirror& m, int32_t n, bool keyed, uint32_t key) {
    const bool in_place = d.row(0) == s.row(0);
    auto fetch = [&](int32_t j, uint32_t* row) {
        if (const uint32_t* whole = s.span(t + j, src_x, n)) {
            std::copy_n(whole, n, row);
            return;
        }
        s.fetch_row(t + j, src_x, n, row);
        for (int32_t k = 0; k < n; ++k) row[k] = row[k] == kInvalidColour ? 0 : row[k];
    };
    auto put = [&](int32_t j, const uint32_t* row) {
        uint32_t* out = d.row(m.y0 + m.dy * j) + out_x;
        if (m.dx > 0) mirror_row<1>(out, row, static_cast<size_t>(n), keyed, key);
        else mirror_row<-1>(out, row, static_cast<size_t>(n), keyed, key);
    };
    // The left-right mirror onto the same row, in place, one pass a row.
    // Pixel src_x + k lands on out_x - k: where the pixels read are the
    // pixels written (the first one's target cut off by the surface's edge),
    // they swap in pairs about the middle; where the targets are the pixels
    // read moved one to the right (the whole rectangle), the pixels after
    // the first swap so and the first moves to the end.
    const bool same_rows = in_place && m.dx < 0 && m.dy > 0 && m.y0 == t && !keyed;
    const bool swap_all = same_rows && out_x - (n - 1) == src_x;
    const bool swap_after_first = same_rows && out_x == src_x + n;
    using Rows = std::vector<uint32_t>;
    const auto held = static_cast<size_t>(n);
    for_each_row_band_with(j0, j1, n, kFlipPixelNs, [held] { return Rows(2 * held); },
                           [&](int32_t first, int32_t end, Rows& rows) {
        uint32_t* a = rows.data();
        uint32_t* b = a + held;
        for (int32_t j = first; j < end; ++j) {
            if (swap_all || swap_after_first) {
                uint32_t* row = d.row(t + j) + src_x;
                if (swap_all) {
                    reverse_in_place(row, static_cast<size_t>(n));
                } else {
                    const uint32_t head = row[0];
                    reverse_in_place(row + 1, static_cast<size_t>(n - 1));
                    row[n] = head;
                }
                continue;
            }
            // From a distinct surface, a row that lies whole on the source is
            // read where it is.
            if (!in_place) {
                if (const uint32_t* direct = s.span(t + j, src_x, n)) {
                    put(j, direct);
                    continue;
                }
            }
            // The step whose source row is this step's destination row.
            const int64_t partner = m.dy < 0 ? int64_t{m.y0} - t - j : -1;
            const bool paired = in_place && partner >= j0 && partner < j1 && partner != j;
            if (paired && partner < j) continue;  // written with its partner
            fetch(j, a);
            if (paired) fetch(static_cast<int32_t>(partner), b);
            put(j, a);
            if (paired) put(static_cast<int32_t>(partner), b);
        }
    });
    d.mark_changed();
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Flip)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                            int32_t Num, int32_t FillMode) {
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    Mirror m;
    // Unknown directions and fill modes write nothing.
    if (!mirror_for(Num, l, t, w, h, m) || (FillMode != 1 && FillMode != 2)) return 0;
    // Copy pixel (i, j) lands on (x0 + dx * i, y0 + dy * j): only the copy's
    // columns and rows whose targets lie on what the destination can change
    // are made; the others would land nowhere.
    const Rect box = writable_rect(hDestDC);
    auto range = [](int32_t start, int32_t step, int32_t n, int32_t lo, int32_t hi, int32_t& first, int32_t& last) {
        if (step > 0)
            first = std::max(0, lo - start), last = std::min(n, hi - start);
        else
            first = std::max(0, start - hi + 1), last = std::min(n, start - lo + 1);
    };
    int32_t i0, i1, j0, j1;
    range(m.x0, m.dx, w, box.left, box.right, i0, i1);
    range(m.y0, m.dy, h, box.top, box.bottom, j0, j1);
    if (i0 >= i1 || j0 >= j1) return 0;
    const int32_t cw = i1 - i0, ch = j1 - j0;
    const bool keyed = FillMode == 2;
    {
        SurfaceView d(hDestDC), s(hSrcDC);
        if (fast_path(d, s)) {
            mirror_rows(d, s, l + i0, t, j0, j1, m.x0 + m.dx * i0, m, cw, keyed, reference_pixel(hDestDC));
            return 0;
        }
    }
    // The copy is compatible with the destination; all reads come from it,
    // so source and destination may be one surface.
    ScratchSurface copy(hDestDC, cw, ch);
    if (!copy.ok()) return 0;
    block_transfer(copy.dc(), 0, 0, cw, ch, hSrcDC, l + i0, t + j0, SRCCOPY);
    const uint32_t key = reference_pixel(hDestDC);
    SurfaceView d(hDestDC), c(copy.dc());
    if (!fast_path(d, c)) {
        for (int32_t i = i0; i < i1; ++i) {
            for (int32_t j = j0; j < j1; ++j) {
                const uint32_t p = GetPixel(copy.dc(), i - i0, j - j0);
                if (!keyed || p != key) SetPixelV(hDestDC, m.x0 + m.dx * i, m.y0 + m.dy * j, p);
            }
        }
        return 0;
    }
    // Every copy pixel has a target of its own and reads come from the
    // copy: rows in any order give the literal result, and bands of rows at
    // once. Copy row j lands on one destination row, its columns running
    // forwards or backwards.
    for_each_row_band(j0, j1, cw, kFlipPixelNs, [&](int32_t first, int32_t end) {
        for (int32_t j = first; j < end; ++j) {
            const uint32_t* in = c.row(j - j0);
            uint32_t* out = d.row(m.y0 + m.dy * j) + (m.x0 + m.dx * i0);
            const auto n = static_cast<size_t>(cw);
            if (m.dx > 0)
                mirror_row<1>(out, in, n, keyed, key);
            else
                mirror_row<-1>(out, in, n, keyed, key);
        }
    });
    d.mark_changed();
    return 0;
}
