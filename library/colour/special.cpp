// KR2Special: each channel made from the two others.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

template <int Variant>
struct SpecialMap {
    // Only the second formula can exceed 255: two channels of 255 give (127 + 510) / 2 = 318,
    // hence the clamp. The third peaks at (63 + 510) / 4 = 143.
    static int32_t from(int32_t a, int32_t b) {
        if constexpr (Variant == 1) return (255 - (a + b) / 2) / 2;  // dark, inverted: 0..127
        if constexpr (Variant == 2) return clamp255((127 + a + b) / 2);
        if constexpr (Variant == 3) return (63 + a + b) / 4;
    }
    uint32_t operator()(uint32_t c) const {
        const int32_t r = red(c), g = green(c), b = blue(c);
        // No output channel depends on its own input. With DarkMap, (200, 100, 50) becomes (90,
        // 65, 52): red is (255 - 75) / 2, from green and blue alone.
        return rgb(from(g, b), from(r, b), from(r, g));
    }
};
using DarkMap = SpecialMap<1>;
using LightMap = SpecialMap<2>;
using MutedMap = SpecialMap<3>;
KR32_MAPPING_ROWS(kDarkRows, DarkMap);
KR32_MAPPING_ROWS(kLightRows, LightMap);
KR32_MAPPING_ROWS(kMutedRows, MutedMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Special)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                               int32_t SrcHeight, int32_t Num) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    switch (Num) {
        // The map goes in twice: with its row function for the fast form, and last as the function
        // the literal walk calls for each pixel.
        case 1: run_mapping(hDestDC, hSrcDC, r, DarkMap{}, kDarkRows, DarkMap{}); break;
        case 2: run_mapping(hDestDC, hSrcDC, r, LightMap{}, kLightRows, LightMap{}); break;
        case 3: run_mapping(hDestDC, hSrcDC, r, MutedMap{}, kMutedRows, MutedMap{}); break;
        default: break;  // no variant: nothing drawn
    }
    return 0;
}
