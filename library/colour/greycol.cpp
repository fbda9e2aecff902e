// KR2GreyCol: grey, except where the chosen hue dominates a pixel.
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// One mapping per hue, all comparisons as stated; written without branches
// on the pixel so that the compiler can vectorise it.
template <int Hue>
struct GreyColMap {
    uint32_t operator()(uint32_t c) const {
        const int32_t r = red(c), g = green(c), b = blue(c);
        const int32_t k = third(r + g + b);
        const uint32_t plain = rgb(k, k, k);
        if constexpr (Hue == 1) return r > g && r > b ? rgb(r, (g + b) / 2, (g + b) / 2) : plain;
        if constexpr (Hue == 2) return r > 64 && r > b && g > 64 && g > b ? rgb((r + g) / 2, (r + g) / 2, b) : plain;
        if constexpr (Hue == 3) return b > r && b > g ? rgb((r + g) / 2, (r + g) / 2, b) : plain;
        if constexpr (Hue == 4) return g > 64 && g >= r && g > b ? rgb(r / 2, g, b) : plain;
        if constexpr (Hue == 5) return r > 64 && r > g && b > 64 && b > g ? rgb((r + b) / 2, g, (r + b) / 2) : plain;
    }
};
using RedMap = GreyColMap<1>;
using YellowMap = GreyColMap<2>;
using BlueMap = GreyColMap<3>;
using GreenMap = GreyColMap<4>;
using MagentaMap = GreyColMap<5>;
KR32_MAPPING_ROWS(kRedRows, RedMap);
KR32_MAPPING_ROWS(kYellowRows, YellowMap);
KR32_MAPPING_ROWS(kBlueRows, BlueMap);
KR32_MAPPING_ROWS(kGreenRows, GreenMap);
KR32_MAPPING_ROWS(kMagentaRows, MagentaMap);

template <class Map>
void run(HDC dest, HDC src, const Rect& r, const MappingRows<Map>& rows) {
    run_mapping(dest, src, r, Map{}, rows, Map{});
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2GreyCol)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                               int32_t SrcHeight, int32_t Num) {
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    switch (Num) {
        case 1: run(hDestDC, hSrcDC, r, kRedRows); break;
        case 2: run(hDestDC, hSrcDC, r, kYellowRows); break;
        case 3: run(hDestDC, hSrcDC, r, kBlueRows); break;
        case 4: run(hDestDC, hSrcDC, r, kGreenRows); break;
        case 5: run(hDestDC, hSrcDC, r, kMagentaRows); break;
        default: break;  // no hue: the destination keeps its pixels
    }
    return 0;
}
