// KR2Soften: red mixed into green and blue.
#include <cstdlib>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Red stays; green and blue become (G + R) / Num and (B + R) / Num, keeping
// only their low 8 bits.
uint32_t soften_literal(uint32_t c, int32_t num) {
    const int32_t r = red(c);
    return rgb(r, (green(c) + r) / num, (blue(c) + r) / num);
}

// The same with one multiplication: s / |Num| is (s * m) >> 20 with
// m = ceil(2^20 / |Num|), exact for sums s <= 510 (s * (m * |Num| - 2^20)
// < 510 * 510 < 2^20 while |Num| <= 510, and 0 beyond); a negative Num
// negates the truncated quotient.
struct SoftenMap {
    uint32_t magic, negate;  // negate: 0 or ~0
    uint32_t operator()(uint32_t c) const {
        const uint32_t r = c & 255;
        auto part = [this, r](uint32_t v) {
            const uint32_t q = ((v + r) * magic) >> 20;
            return ((q ^ negate) - negate) & 255;
        };
        return r | part((c >> 8) & 255) << 8 | part((c >> 16) & 255) << 16;
    }
};
KR32_MAPPING_ROWS(kSoftenRows, SoftenMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Soften)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                              int32_t SrcHeight, int32_t Num) {
    if (Num == 0) return 0;  // no divisor: nothing drawn
    const uint64_t divisor = Num < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{Num}) : static_cast<uint64_t>(Num);
    const SoftenMap map{static_cast<uint32_t>(((uint64_t{1} << 20) + divisor - 1) / divisor), Num < 0 ? ~0u : 0u};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kSoftenRows,
                [Num](uint32_t c) { return soften_literal(c, Num); });
    return 0;
}
