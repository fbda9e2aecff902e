// KR23DSystem: the picture in the user's three 3-D interface colours.
#include <optional>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Bands of the whole colour value read as an unsigned number, so blue
// weighs most; the invalid colour is the largest value.
constexpr uint32_t kLowTop = 2000000, kMiddleTop = 10000000;

struct Elements {
    int32_t low, middle, high;
};

std::optional<Elements> elements(int32_t num) {
    if (num == 1) return Elements{COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT};
    if (num == 2) return Elements{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE};
    return std::nullopt;
}

int32_t element_for(uint32_t v, const Elements& e) { return v <= kLowTop ? e.low : v <= kMiddleTop ? e.middle : e.high; }

// The fast form reads the three colours once per call; the literal walk
// asks the system at every pixel. They differ only if another thread
// changes the colour scheme during the call.
struct BandMap {
    uint32_t low, middle, high;
    uint32_t operator()(uint32_t v) const { return v <= kLowTop ? low : v <= kMiddleTop ? middle : high; }
};
KR32_MAPPING_ROWS(kBandRows, BandMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR23DSystem)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const auto e = elements(Num);
    if (!e) return 0;  // no colour assignment: nothing drawn
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    const BandMap map{GetSysColor(e->low), GetSysColor(e->middle), GetSysColor(e->high)};
    // The result starts at the destination's origin: (x - L, y - T).
    run_moved_mapping(hDestDC, hSrcDC, r, -r.left, -r.top, map, kBandRows,
                      [&e](uint32_t v) { return GetSysColor(element_for(v, *e)); });
    return 0;
}
