// KR2Palette and KR2WebColors: each channel quantised on its own.
#include <algorithm>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Levels one above each multiple of the step, at most 255.
uint32_t palette_literal(uint32_t c, int32_t step) {
    auto level = [step](int32_t v) { return std::min(v / step * step + 1, 255); };
    return rgb(level(red(c)), level(green(c)), level(blue(c)));
}

// v / step as (v * m) >> 16 with m = ceil(65536 / step): exact for v < 256
// and step <= 256 because v * (m * step - 65536) < 256 * 256 = 65536.
struct PaletteMap {
    uint32_t step, magic;
    uint32_t operator()(uint32_t c) const {
        auto level = [this](uint32_t v) { return std::min(((v * magic) >> 16) * step + 1, 255u); };
        return level(c & 255) | level((c >> 8) & 255) << 8 | level((c >> 16) & 255) << 16;
    }
};
KR32_MAPPING_ROWS(kPaletteRows, PaletteMap);

// The six levels of the web palette: bands of 42, levels of 51; 252..255
// reach band 6 and are held at 255. v / 42 is (v * 1561) >> 16, exact for
// v < 256 because v * (1561 * 42 - 65536) < 65536.
struct WebColorsMap {
    uint32_t operator()(uint32_t c) const {
        auto level = [](uint32_t v) { return std::min(((v * 1561) >> 16) * 51, 255u); };
        return level(c & 255) | level((c >> 8) & 255) << 8 | level((c >> 16) & 255) << 16;
    }
};
KR32_MAPPING_ROWS(kWebColorsRows, WebColorsMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Palette)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                               int32_t SrcHeight, int32_t Num) {
    // Outside 1..256 the step would be zero or negative: nothing is drawn.
    if (Num < 1 || Num > 256) return 0;
    const int32_t step = 256 / Num;
    const PaletteMap map{static_cast<uint32_t>(step), (65536u + static_cast<uint32_t>(step) - 1) / static_cast<uint32_t>(step)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kPaletteRows,
                [step](uint32_t c) { return palette_literal(c, step); }, 0.13);
    return 0;
}

KR32_EFFECT(KR2WebColors)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                 int32_t SrcHeight) {
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), WebColorsMap{}, kWebColorsRows,
                WebColorsMap{}, 0.16);
    return 0;
}
