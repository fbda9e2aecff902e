// KR2Pastel: colours lightened toward pastel tints.
#include <algorithm>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Written without branches so that it vectorises.
struct PastelMap {
    uint32_t operator()(uint32_t c) const {
        const int32_t base = grey(c) < 192 ? 64 : 0;  // may pass 255 for now
        const int32_t r = red(c) + base, g = green(c) + base, b = blue(c) + base;
        // A strictly largest channel is brought to exactly 255 and the others
        // move with it; three equal channels are doubled.
        const int32_t r_top = (r > g) & (r > b), g_top = (g > r) & (g > b), b_top = (b > r) & (b > g);
        const int32_t equal = (r == g) & (g == b);
        // At most one of the four holds: masks pick its lift without a branch.
        const int32_t lift = (-r_top & (255 - r)) | (-g_top & (255 - g)) | (-b_top & (255 - b)) | (-equal & r);
        return rgb(std::min(r + lift, 255), std::min(g + lift, 255), std::min(b + lift, 255));
    }
};
KR32_MAPPING_ROWS(kPastelRows, PastelMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Pastel)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight) {
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), PastelMap{}, kPastelRows, PastelMap{}, 0.3);
    return 0;
}
