// Flood fill with the surface's brush.
#include <new>
#include <vector>

#include "surface.h"

using namespace kr32::platform;

extern "C" {

KR32_PLATFORM_API BOOL ExtFloodFill(HDC dc, int32_t x, int32_t y, COLORREF color, UINT type) {
    Target t;
    if (type != FLOODFILLSURFACE || !resolve(dc, t) || t.read_only) return 0;
    DcObject* d = find_dc(dc);
    BrushObject* brush = d ? find_brush(d->brush) : nullptr;
    if (!brush) return 0;
    const uint32_t area = color & 0x00FFFFFF;
    const uint32_t paint = brush->color;
    if (read_pixel(t, x, y) != area) return 0;
    if (paint == area) return 1;

    // Scanline fill of the 4-connected area: paint a whole row run, then
    // queue one seed per run of area pixels above and below it. Painted
    // pixels no longer match, so nothing is visited twice.
    try {
        std::vector<std::pair<int32_t, int32_t>> seeds{{x, y}};
        while (!seeds.empty()) {
            auto [sx, sy] = seeds.back();
            seeds.pop_back();
            if (read_pixel(t, sx, sy) != area) continue;
            int32_t left = sx, right = sx;
            while (read_pixel(t, left - 1, sy) == area) --left;
            while (read_pixel(t, right + 1, sy) == area) ++right;
            for (int32_t px = left; px <= right; ++px) write_pixel(t, px, sy, paint);
            for (int32_t ny : {sy - 1, sy + 1}) {
                bool in_run = false;
                for (int32_t px = left; px <= right; ++px) {
                    const bool match = read_pixel(t, px, ny) == area;
                    if (match && !in_run) seeds.emplace_back(px, ny);
                    in_run = match;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        notify_changed(t);
        return 0;
    }
    notify_changed(t);
    return 1;
}

}  // extern "C"
