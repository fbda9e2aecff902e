// KR2Hard: black, white and the three primaries.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Written with selects rather than early returns so that it vectorises.
struct HardMap {
    uint32_t operator()(uint32_t c) const {
        const int32_t r = red(c), g = green(c), b = blue(c);
        const int32_t k = third(r + g + b);
        const uint32_t primary = (r > g) & (r > b)   ? 0x0000FFu
                                 : (g > r) & (g > b) ? 0x00FF00u
                                 : (b > r) & (b > g) ? 0xFF0000u
                                                     : c;  // a tie for the largest channel keeps the colour
        return k <= 64 ? 0u : k >= 192 ? 0xFFFFFFu : primary;
    }
};
KR32_MAPPING_ROWS(kHardRows, HardMap);

struct CopyMap {
    uint32_t operator()(uint32_t c) const { return c; }
};
KR32_MAPPING_ROWS(kCopyRows, CopyMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Hard)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                            int32_t SrcHeight, int32_t Num) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    // Modes 1 and 2 are one mapping; any other mode copies the rectangle.
    if (Num == 1 || Num == 2) run_mapping(hDestDC, hSrcDC, r, HardMap{}, kHardRows, HardMap{}, 0.22);
    else run_mapping(hDestDC, hSrcDC, r, CopyMap{}, kCopyRows, CopyMap{});
    return 0;
}
