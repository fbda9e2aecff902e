// The spatial and texture effects, with the demonstration program's default options.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

void register_spatial_exports() {
    struct Entry {
        const char* name;
        int32_t (*run)(HDC, int32_t, int32_t, HDC, int32_t, int32_t, int32_t);
        int32_t option;
    };
    const Entry with_option[] = {
        {"KR2Blur", KR2Blur, 5},         {"KR2Sharp", KR2Sharp, 5},     {"KR2Soften", KR2Soften, 2},
        {"KR2Outline", KR2Outline, 64},  {"KR2Laser", KR2Laser, 5},     {"KR2Diffuse", KR2Diffuse, 5},
        {"KR2Papers", KR2Papers, 13},    {"KR2Wave", KR2Wave, 3},       {"KR2Grid", KR2Grid, 3},
        {"KR2Mosaic", KR2Mosaic, 10},    {"KR2Evanescent", KR2Evanescent, 80},
        {"KR2Ghost", KR2Ghost, 5},
    };
    for (const Entry& e : with_option) {
        register_export(e.name, [e](HDC dc, int32_t n) { e.run(dc, 0, 0, dc, n, n, e.option); });
    }
    register_export("KR2Emboss", [](HDC dc, int32_t n) { KR2Emboss(dc, 0, 0, dc, n, n, RGB(128, 128, 128)); });
    register_export("KR2TubeLight",
                    [](HDC dc, int32_t n) { KR2TubeLight(dc, 0, 0, dc, n, n, RGB(255, 200, 0), 100, 1); });
    // The light over the whole picture: radius n / 2 at its centre (the
    // rate counts the whole square walked).
    register_export("KR2SpotLight", [](HDC dc, int32_t n) { KR2SpotLight(dc, n / 2, n / 2, n / 2, RGB(40, 30, 20)); });
}

}  // namespace kr32::bench
