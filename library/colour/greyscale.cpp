// KR2GreyScale: posterised grey in Num levels.
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// The levels as stated: q = g / step; above Num - 2 white, below 1 black,
// otherwise q * step.
uint32_t greyscale_literal(uint32_t c, int32_t num) {
    const int32_t step = 256 / num;
    int32_t q = grey(c) / step;
    if (q > num - 2) q = 255;
    else if (q < 1) q = 0;
    else q = q * step;
    return rgb(q, q, q);
}

// The same levels without a division by a variable: g / step is
// (g * m) >> 16 with m = ceil(65536 / step), exact for every g < 256 and
// step <= 256 because g * (m * step - 65536) < 256 * step <= 65536.
struct GreyScaleMap {
    uint32_t step, magic, top;  // top = Num - 2, where white begins above
    uint32_t operator()(uint32_t c) const {
        const uint32_t sum = (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255);
        const uint32_t g = sum / 3;
        const uint32_t q = (g * magic) >> 16;
        const uint32_t level = static_cast<int32_t>(q) > static_cast<int32_t>(top) ? 255 : q < 1 ? 0 : q * step;
        return level * 0x010101u;
    }
};
KR32_MAPPING_ROWS(kGreyScaleRows, GreyScaleMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2GreyScale(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                 int32_t SrcHeight, int32_t Num) {
    // Outside 1..256 the step would be zero or negative: nothing is drawn.
    if (Num < 1 || Num > 256) return 0;
    const auto step = static_cast<uint32_t>(256 / Num);
    const GreyScaleMap map{step, (65536 + step - 1) / step, static_cast<uint32_t>(Num - 2)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kGreyScaleRows,
                [Num](uint32_t c) { return greyscale_literal(c, Num); });
    return 0;
}
