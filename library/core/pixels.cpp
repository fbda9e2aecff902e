/*
 * Reads surface rows with everything outside the clip made invalid, and keeps the per-thread
 * switch that fast_path() consults.
 */
#include "pixels.h"

#include <algorithm>

namespace kr32 {

namespace {
thread_local bool forced = false;
}

void SurfaceView::fetch_row(int32_t y, int32_t x, int32_t n, uint32_t* out) const {
    const Rect c = clip();
    if (y < c.top || y >= c.bottom) {
        std::fill(out, out + n, 0xFFFFFFFFu);
        return;
    }
    // Clip columns [2, 5) with x = 0, n = 8 give a = 2, b = 5; a run missing the clip gives a ==
    // b, copying nothing.
    const int32_t a = std::clamp(c.left, x, x + n), b = std::clamp(c.right, a, x + n);
    std::fill(out, out + (a - x), 0xFFFFFFFFu);
    std::memcpy(out + (a - x), row(y) + a, static_cast<size_t>(b - a) * sizeof(uint32_t));
    std::fill(out + (b - x), out + n, 0xFFFFFFFFu);
}

bool reference_path_forced() { return forced; }
void force_reference_path(bool on) { forced = on; }

}  // namespace kr32
