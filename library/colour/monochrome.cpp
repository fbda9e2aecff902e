// KR2Monochrome: shades of one colour driven by each pixel's red channel.
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// The colour shifted in brightness until its red equals the pixel's red;
// green and blue clamp.
struct MonochromeMap {
    int32_t green_shift, blue_shift;  // Cg - Cr and Cb - Cr
    uint32_t operator()(uint32_t c) const {
        const int32_t r = red(c);
        return rgb(r, clamp255(r + green_shift), clamp255(r + blue_shift));
    }
};
KR32_MAPPING_ROWS(kMonochromeRows, MonochromeMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Monochrome)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                  int32_t SrcHeight, COLORREF Color) {
    const MonochromeMap map{green(Color) - red(Color), blue(Color) - red(Color)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kMonochromeRows, map);
    return 0;
}
