// The colour effects, with the options the demonstration program offers by default.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

void register_colour_exports() {
    struct Entry {
        const char* name;
        int32_t (*run)(HDC, int32_t, int32_t, HDC, int32_t, int32_t, int32_t);
        int32_t option;
    };
    const Entry with_option[] = {
        {"KR2GreyScale", KR2GreyScale, 7},
        {"KR2GreyCol", KR2GreyCol, 2},
        {"KR2Monochrome", [](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h, int32_t c) {
             return KR2Monochrome(d, l, t, s, w, h, static_cast<COLORREF>(c));
         }, RGB(100, 200, 50)},
        {"KR2Contrast", KR2Contrast, 150},
        {"KR2Exposure", KR2Exposure, 150},
        {"KR2Solarize", KR2Solarize, 2},
        {"KR2Filter", [](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h, int32_t c) {
             return KR2Filter(d, l, t, s, w, h, static_cast<COLORREF>(c));
         }, RGB(30, 140, 250)},
        {"KR2ValRGB", KR2ValRGB, 1},
        {"KR2Hard", KR2Hard, 1},
        {"KR2Medium", KR2Medium, 2},
        {"KR2Special", KR2Special, 2},
        {"KR2Palette", KR2Palette, 4},
        {"KR23DSystem", KR23DSystem, 1},
        {"KR2Mask", [](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h, int32_t c) {
             return KR2Mask(d, l, t, s, w, h, static_cast<COLORREF>(c));
         }, RGB(255, 0, 255)},
        {"KR2Precious", KR2Precious, 2},
        {"KR2XRay", KR2XRay, 2},
    };
    for (const Entry& e : with_option) {
        register_export(e.name, [e](HDC dc, int32_t n) { e.run(dc, 0, 0, dc, n, n, e.option); });
    }
    struct Plain {
        const char* name;
        int32_t (*run)(HDC, int32_t, int32_t, HDC, int32_t, int32_t);
    };
    const Plain plain[] = {
        {"KR2Pastel", KR2Pastel}, {"KR2WebColors", KR2WebColors}, {"KR2Invert", KR2Invert},
        {"KR2Neon", KR2Neon},     {"KR2Opalescent", KR2Opalescent},
    };
    for (const Plain& e : plain) register_export(e.name, [e](HDC dc, int32_t n) { e.run(dc, 0, 0, dc, n, n); });
}

}  // namespace kr32::bench
