// KR2XRay: a black-and-white map of where the brightness class changes.
#include <vector>

#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"

namespace kr32 {
namespace {

// 0 for a channel sum below 384, 1 from 384 (the invalid colour too).
int32_t brightness_class(uint32_t v) { return red(v) + green(v) + blue(v) >= 384; }

// Whether the pixel turns white, from the classes of the pixel and of its
// left, upper and upper-left neighbours; any other rule leaves it black.
bool white(int32_t rule, int32_t c, int32_t left, int32_t up, int32_t diagonal) {
    switch (rule) {
        case 1: return c == left && c == up;
        case 2: return c == left && c == up && c == diagonal;
        case 3: return c == left || c == up || c == diagonal;
        default: return false;
    }
}

void walk_by_call(HDC dest, HDC src, const Rect& r, int32_t rule) {
    for (int32_t x = r.left; x < r.right; ++x) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const int32_t c = brightness_class(GetPixel(src, x, y));
            const int32_t left = brightness_class(GetPixel(src, x - 1, y));
            const int32_t up = brightness_class(GetPixel(src, x, y - 1));
            const int32_t diagonal = brightness_class(GetPixel(src, x - 1, y - 1));
            SetPixel(dest, x, y, 0);
            if (white(rule, c, left, up, diagonal)) SetPixel(dest, x, y, 0x00FFFFFF);
        }
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2XRay(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                            int32_t SrcHeight, int32_t Num) {
    // The walk starts one pixel in: the rectangle's first column and row
    // are read but never written.
    Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    r.left += 1;
    r.top += 1;
    if (r.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (reference_path_forced() || !d.usable() || !s.usable()) {
        walk_by_call(hDestDC, hSrcDC, r, Num);
        return 0;
    }
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    // In place, the left, upper and upper-left neighbours are results
    // already written (or pixels outside the walk, never written) and the
    // pixel itself is still the source. Those three come before the pixel
    // row by row just as column by column, so rows top to bottom give the
    // literal walk's result; between two surfaces nothing read is written.
    const bool in_place = d.row(0) == s.row(0);
    const int32_t width = w.width();
    std::vector<uint32_t> above(static_cast<size_t>(width) + 1), here(static_cast<size_t>(width) + 1);
    std::vector<int32_t> up(static_cast<size_t>(width) + 1), cur(static_cast<size_t>(width) + 1);
    for (int32_t y = w.top; y < w.bottom; ++y) {
        s.fetch_row(y - 1, w.left - 1, width + 1, above.data());
        s.fetch_row(y, w.left - 1, width + 1, here.data());
        for (int32_t i = 0; i <= width; ++i) {
            up[static_cast<size_t>(i)] = brightness_class(above[static_cast<size_t>(i)]);
            cur[static_cast<size_t>(i)] = brightness_class(here[static_cast<size_t>(i)]);
        }
        uint32_t* out = d.row(y) + w.left;
        int32_t left = cur[0];
        for (int32_t i = 1; i <= width; ++i) {
            const bool result = white(Num, cur[static_cast<size_t>(i)], left, up[static_cast<size_t>(i)],
                                      up[static_cast<size_t>(i) - 1]);
            out[i - 1] = result ? 0x00FFFFFFu : 0u;
            left = in_place ? int32_t{result} : cur[static_cast<size_t>(i)];
        }
    }
    d.mark_changed();
    return 0;
}
