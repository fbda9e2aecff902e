// KR2Medium: ink wash, sanguine or sepia from the grey level.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Each channel is the grey level plus the medium's offset, clamped.
struct MediumMap {
    int32_t dr, dg, db;
    uint32_t operator()(uint32_t c) const {
        const int32_t g = grey(c);
        return rgb(clamp255(g + dr), clamp255(g + dg), clamp255(g + db));
    }
};
KR32_MAPPING_ROWS(kMediumRows, MediumMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Medium)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, int32_t Num) {
    MediumMap map;
    switch (Num) {
        case 1: map = {-2, 0, 2}; break;     // ink wash
        case 2: map = {76, -20, -56}; break; // sanguine
        case 3: map = {30, -2, -34}; break;  // sepia
        default: return 0;                   // no medium: nothing drawn
    }
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kMediumRows, map, 0.13);
    return 0;
}
