// KR2Mask: everything but the background painted with one colour.
#include <optional>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Pixels equal to the key (whole 32-bit comparison) keep what the
// destination has; every other pixel takes the paint colour.
struct MaskMap {
    uint32_t key, paint;
    uint32_t operator()(uint32_t s, uint32_t d) const { return s != key ? paint : d; }
};
KR32_MAPPING_ROWS(kMaskRows, MaskMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Mask)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                            int32_t SrcHeight, COLORREF Color) {
    const MaskMap map{reference_pixel(hSrcDC), Color};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kMaskRows,
                [map](uint32_t s) -> std::optional<uint32_t> {
                    if (s == map.key) return std::nullopt;
                    return map.paint;  // passed whole, top byte included
                });
    return 0;
}
