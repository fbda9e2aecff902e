/*
 * Combines a block of source pixels with the destination under a raster operation. The work
 * normally goes to one BitBlt; when the reference path is forced, a walk pixel by pixel does it
 * instead, with the operation computed here.
 */
#include "blocks.h"

#include <vector>

#include "colour.h"
#include "pixels.h"

namespace kr32 {

namespace {

// The complements also set the top byte, which the caller masks off before writing.
uint32_t apply_rop(DWORD rop, uint32_t s, uint32_t d) {
    switch (rop) {
        case SRCCOPY: return s;
        case NOTSRCCOPY: return ~s;
        case SRCINVERT: return s ^ d;
        case MERGEPAINT: return ~s | d;
        default: return d;
    }
}

// The literal form: read the whole source block through GetPixel first,
// then write each destination pixel through SetPixelV.
void transfer_by_call(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                      DWORD rop) {
    const bool reads_dest = rop == SRCINVERT || rop == MERGEPAINT;
    std::vector<uint32_t> block(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Reading everything first matters when both blocks overlap on one surface: a write could
    // otherwise change a source pixel not yet read.
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j) block[static_cast<size_t>(i) * h + j] = GetPixel(src, sx + i, sy + j);
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            const uint32_t s = block[static_cast<size_t>(i) * h + j];
            // Tested before the operation, since the complement of the invalid colour would pass
            // for black.
            if (s == kInvalidColour) continue;
            const uint32_t d = reads_dest ? GetPixel(dest, x + i, y + j) : 0;
            if (reads_dest && d == kInvalidColour) continue;
            SetPixelV(dest, x + i, y + j, apply_rop(rop, s, d) & 0x00FFFFFF);
        }
    }
}

}  // namespace

void block_transfer(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                    DWORD rop) {
    if (w <= 0 || h <= 0) return;
    if (reference_path_forced()) transfer_by_call(dest, x, y, w, h, src, sx, sy, rop);
    else BitBlt(dest, x, y, w, h, src, sx, sy, rop);
}

}  // namespace kr32
