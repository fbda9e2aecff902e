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

// The same levels with one multiplication: (R + G + B) / 3 / step equals
// s / (3 * step) for the channel sum s, and s / d is (s * m) >> 20 with
// m = ceil(2^20 / d), exact because s * (m * d - 2^20) < 766 * 768 < 2^20.
struct GreyScaleMap {
    uint32_t grey_step;  // step * 0x010101: q * grey_step is the grey (q * step, q * step, q * step)
    uint32_t magic, top;  // top = Num - 2: white above it
    uint32_t operator()(uint32_t c) const {
        const uint32_t sum = (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255);
        const uint32_t q = (sum * magic) >> 20;
        return static_cast<int32_t>(q) > static_cast<int32_t>(top) ? 0x00FFFFFFu : q < 1 ? 0u : q * grey_step;
    }
};
KR32_MAPPING_ROWS(kGreyScaleRows, GreyScaleMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2GreyScale)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                 int32_t SrcHeight, int32_t Num) {
    // Outside 1..256 the step would be zero or negative: nothing is drawn.
    if (Num < 1 || Num > 256) return 0;
    const auto step = static_cast<uint32_t>(256 / Num);
    const uint32_t divisor = 3 * step;
    const GreyScaleMap map{step * 0x010101u, ((1u << 20) + divisor - 1) / divisor, static_cast<uint32_t>(Num - 2)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kGreyScaleRows,
                [Num](uint32_t c) { return greyscale_literal(c, Num); });
    return 0;
}
