// KR2Solarize: channels below a threshold lifted by it.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// A threshold of 0 lifts nothing: the copy that any other Num makes.
// No clamping: the largest result is 2t - 1 <= 255.
struct SolarizeMap {
    int32_t t;
    uint32_t operator()(uint32_t c) const {
        auto lift = [this](int32_t v) { return v < t ? v + t : v; };
        return rgb(lift(red(c)), lift(green(c)), lift(blue(c)));
    }
};
KR32_MAPPING_ROWS(kSolarizeRows, SolarizeMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Solarize)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const SolarizeMap map{Num == 1 ? 64 : Num == 2 ? 96 : Num == 3 ? 128 : 0};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kSolarizeRows, map);
    return 0;
}
