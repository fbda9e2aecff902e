// KR2Pastel: colours lightened toward pastel tints.
#include <algorithm>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

struct PastelMap {
    uint32_t operator()(uint32_t c) const {
        int32_t r = red(c), g = green(c), b = blue(c);
        if ((r + g + b) / 3 < 192) r += 64, g += 64, b += 64;  // may pass 255 for now
        // A strictly largest channel is brought to exactly 255 and the others
        // move with it; three equal channels are doubled.
        int32_t lift = 0;
        if (r > g && r > b) lift = 255 - r;
        else if (g > r && g > b) lift = 255 - g;
        else if (b > r && b > g) lift = 255 - b;
        else if (r == g && g == b) lift = r;
        return rgb(std::min(r + lift, 255), std::min(g + lift, 255), std::min(b + lift, 255));
    }
};
KR32_MAPPING_ROWS(kPastelRows, PastelMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Pastel(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight) {
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), PastelMap{}, kPastelRows, PastelMap{});
    return 0;
}
