// KR2Wave: columns moved up and down by a sine.
#include <cmath>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"

namespace kr32 {
namespace {

// y' = trunc(sin(x) * Num + (y - 3)) in double precision; a value beyond
// 32 bits lies outside every surface.
bool target_row(double offset, int32_t y, int32_t& out) {
    const double v = std::trunc(offset + static_cast<double>(y - 3));
    if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Wave(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                            int32_t Num) {
    // The walk starts Num columns and rows in, the starts taken modulo
    // 65536 like the 16-bit counters; the ends are L + W and T + H.
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    auto start = [Num](int32_t v) { return low16(static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(Num))); };
    const Rect w{start(r.left), start(r.top), r.right, r.bottom};
    if (w.empty()) return 0;
    std::vector<double> offset(static_cast<size_t>(w.width()));
    for (int32_t x = w.left; x < w.right; ++x) offset[static_cast<size_t>(x - w.left)] = std::sin(double(x)) * Num;
    SurfaceView d(hDestDC), s(hSrcDC);
    int32_t to = 0;
    if (reference_path_forced() || !d.usable() || !s.usable()) {
        for (int32_t x = w.left; x < w.right; ++x) {
            for (int32_t y = w.top; y < w.bottom; ++y) {
                const uint32_t c = GetPixel(hSrcDC, x, y);
                if (target_row(offset[static_cast<size_t>(x - w.left)], y, to)) SetPixel(hDestDC, x, to, c);
            }
        }
        return 0;
    }
    // Each column reads and writes only itself, top to bottom. Columns are
    // independent, so rows top to bottom, with each column's own steps in
    // their order, give the literal walk's result, in place too (a column
    // moved down reads rows it has already written).
    const Rect sc = s.clip();
    for (int32_t y = w.top; y < w.bottom; ++y) {
        const bool row_inside = y >= sc.top && y < sc.bottom;
        for (int32_t x = w.left; x < w.right; ++x) {
            const uint32_t c = row_inside && x >= sc.left && x < sc.right ? s.row(y)[x] : 0xFFFFFFFFu;
            if (target_row(offset[static_cast<size_t>(x - w.left)], y, to)) d.set(x, to, c);
        }
    }
    d.mark_changed();
    return 0;
}
