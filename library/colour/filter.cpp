// KR2Filter and KR2ValRGB: channel filters.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Each channel averaged with the filter colour's, remainder discarded.
struct FilterMap {
    int32_t cr, cg, cb;
    uint32_t operator()(uint32_t c) const {
        return rgb((red(c) + cr) / 2, (green(c) + cg) / 2, (blue(c) + cb) / 2);
    }
};
KR32_MAPPING_ROWS(kFilterRows, FilterMap);

// The channels kept, as a mask of the colour value.
struct KeepChannelsMap {
    uint32_t keep;
    uint32_t operator()(uint32_t c) const { return c & keep; }
};
KR32_MAPPING_ROWS(kKeepChannelsRows, KeepChannelsMap);

uint32_t channels_kept(int32_t num) {
    switch (num) {
        case 1: return 0xFFFF00;  // red removed
        case 2: return 0xFF00FF;  // green removed
        case 3: return 0x00FFFF;  // blue removed
        case 4: return 0xFF0000;  // blue remains
        case 5: return 0x0000FF;  // red remains
        case 6: return 0x00FF00;  // green remains
        default: return 0xFFFFFF; // a copy
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Filter)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, COLORREF Color) {
    const FilterMap map{red(Color), green(Color), blue(Color)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kFilterRows, map, 0.14);
    return 0;
}

KR32_EFFECT(KR2ValRGB)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, int32_t Num) {
    const KeepChannelsMap map{channels_kept(Num)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kKeepChannelsRows, map);
    return 0;
}
