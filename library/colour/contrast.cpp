// KR2Contrast and KR2Exposure: every channel moved by Num - 100.
#include <algorithm>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Num is used whole, so Num - 100 could overflow; beyond +-512 every
// channel clamps the same way, so the amount is held there.
int32_t amount(int32_t num) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{num} - 100, -512, 512)); }

// Dark pixels (grey below 128) move by -k, light ones (above 128) by +k,
// grey 128 stays; channels clamp.
struct ContrastMap {
    int32_t k;
    uint32_t operator()(uint32_t c) const {
        const int32_t g = grey(c);
        const int32_t delta = g < 128 ? -k : g > 128 ? k : 0;
        return rgb(clamp255(red(c) + delta), clamp255(green(c) + delta), clamp255(blue(c) + delta));
    }
};
KR32_MAPPING_ROWS(kContrastRows, ContrastMap);

struct ExposureMap {
    int32_t k;
    uint32_t operator()(uint32_t c) const {
        return rgb(clamp255(red(c) + k), clamp255(green(c) + k), clamp255(blue(c) + k));
    }
};
KR32_MAPPING_ROWS(kExposureRows, ExposureMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Contrast(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const ContrastMap map{amount(Num)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kContrastRows, map);
    return 0;
}

KR32_EXPORT int32_t KR2Exposure(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const ExposureMap map{amount(Num)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kExposureRows, map);
    return 0;
}
