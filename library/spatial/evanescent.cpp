// KR2Evanescent: the picture fades toward the colour of one pixel.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Per channel (K * Num + P * (100 - Num)) / 100, truncating toward zero,
// low 8 bits kept. Held in 64 bits for the literal form: Num is used whole.
uint32_t fade_literal(uint32_t c, uint32_t key, int32_t num) {
    auto ch = [num](int32_t k, int32_t p) {
        return static_cast<int32_t>((int64_t{k} * num + int64_t{p} * (100 - int64_t{num})) / 100);
    };
    return rgb(ch(red(key), red(c)), ch(green(key), green(c)), ch(blue(key), blue(c)));
}

// The same in 32 bits, for Num whose products stay within 32 bits
// (|Num| <= 8,000,000: 255 * (|Num| + 100) < 2^31).
struct FadeMap {
    int32_t kr, kg, kb, num;
    uint32_t operator()(uint32_t c) const {
        auto ch = [this](int32_t k, int32_t p) { return (k * num + p * (100 - num)) / 100; };
        return rgb(ch(kr, red(c)), ch(kg, green(c)), ch(kb, blue(c)));
    }
};
KR32_MAPPING_ROWS(kFadeRows, FadeMap);

struct WideFadeMap {
    uint32_t key;
    int32_t num;
    uint32_t operator()(uint32_t c) const { return fade_literal(c, key, num); }
};
KR32_MAPPING_ROWS(kWideFadeRows, WideFadeMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Evanescent)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                  int32_t Height, int32_t Num) {
    // The colour faded toward is the destination's pixel (1, 1).
    const uint32_t key = reference_pixel(hDestDC);
    const Rect r = walk_rect(Left, Top, SrcWidth, Height);
    auto literal = [key, Num](uint32_t c) { return fade_literal(c, key, Num); };
    if (Num >= -8'000'000 && Num <= 8'000'000) {
        const FadeMap map{red(key), green(key), blue(key), Num};
        run_mapping(hDestDC, hSrcDC, r, map, kFadeRows, literal, 0.22);
    } else {
        run_mapping(hDestDC, hSrcDC, r, WideFadeMap{key, Num}, kWideFadeRows, literal, 0.22);
    }
    return 0;
}
