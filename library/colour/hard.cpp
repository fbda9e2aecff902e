// KR2Hard: black, white and the three primaries.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

struct HardMap {
    uint32_t operator()(uint32_t c) const {
        const int32_t r = red(c), g = green(c), b = blue(c);
        const int32_t k = (r + g + b) / 3;
        if (k <= 64) return 0;
        if (k >= 192) return 0xFFFFFF;
        if (r > g && r > b) return 0x0000FF;
        if (g > r && g > b) return 0x00FF00;
        if (b > r && b > g) return 0xFF0000;
        return c;  // a tie for the largest channel keeps the colour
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

KR32_EXPORT int32_t KR2Hard(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                            int32_t SrcHeight, int32_t Num) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    // Modes 1 and 2 are one mapping; any other mode copies the rectangle.
    if (Num == 1 || Num == 2) run_mapping(hDestDC, hSrcDC, r, HardMap{}, kHardRows, HardMap{});
    else run_mapping(hDestDC, hSrcDC, r, CopyMap{}, kCopyRows, CopyMap{});
    return 0;
}
