// Flood fill with the surface's brush.
#include <algorithm>
#include <new>
#include <vector>

#include "surface.h"

using namespace kr32::platform;

namespace {

// The first index in [i, end) whose pixel is (match) or is not (!match)
// of the area colour; end if none. Eight pixels at a time where it can.
int32_t scan(const uint32_t* row, int32_t i, int32_t end, uint32_t area, bool match) {
    for (; i + 8 <= end; i += 8) {
        uint32_t same = 0, other = 0;
        for (int k = 0; k < 8; ++k) {
            same |= row[i + k] ^ area;           // 0 when all eight are of the area
            other |= uint32_t{row[i + k] == area};  // 0 when none is
        }
        if (match ? other != 0 : same != 0) break;
    }
    while (i < end && (row[i] == area) != match) ++i;
    return i;
}

void fill_buffer(PixelBuffer& b, int32_t x, int32_t y, uint32_t area, uint32_t paint) {
    std::vector<std::pair<int32_t, int32_t>> seeds{{x, y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        uint32_t* row = b.row(sy);
        if (row[sx] != area) continue;
        int32_t left = sx;
        while (left > 0 && row[left - 1] == area) --left;
        const int32_t right = scan(row, sx, b.width, area, false) - 1;
        std::fill(row + left, row + right + 1, paint);
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= b.height) continue;
            const uint32_t* next = b.row(ny);
            // One seed per run of area pixels over [left, right].
            for (int32_t px = scan(next, left, right + 1, area, true); px <= right;
                 px = scan(next, px, right + 1, area, true)) {
                seeds.emplace_back(px, ny);
                px = scan(next, px, right + 1, area, false);
            }
        }
    }
}

}  // namespace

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
    // pixels no longer match, so nothing is visited twice. A plain bitmap is
    // filled through its rows directly; others pixel by pixel.
    if (t.type == Target::Type::Buffer && !t.clip) {
        try {
            fill_buffer(*t.buffer, x, y, area, paint);
        } catch (const std::bad_alloc&) {
            note_out_of_memory();
            notify_changed(t);
            return 0;
        }
        notify_changed(t);
        return 1;
    }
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
        note_out_of_memory();
        notify_changed(t);
        return 0;
    }
    notify_changed(t);
    return 1;
}

}  // extern "C"
