// The spatial and texture effects, with the demonstration program's default options.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

void register_spatial_exports() {
    register_frame_export("KR2Blur", KR2Blur, 5);
    register_frame_export("KR2Sharp", KR2Sharp, 5);
    register_frame_export("KR2Soften", KR2Soften, 2);
    register_frame_export("KR2Outline", KR2Outline, 64);
    register_frame_export("KR2Laser", KR2Laser, 5);
    register_frame_export("KR2Diffuse", KR2Diffuse, 5);
    register_frame_export("KR2Papers", KR2Papers, 13);
    register_frame_export("KR2Wave", KR2Wave, 3);
    register_frame_export("KR2Grid", KR2Grid, 3);
    register_frame_export("KR2Mosaic", KR2Mosaic, 10);
    register_frame_export("KR2Evanescent", KR2Evanescent, 80);
    register_frame_export("KR2Ghost", KR2Ghost, 5);
    register_frame_export("KR2Emboss", KR2Emboss, RGB(128, 128, 128));
    register_frame_export("KR2TubeLight", KR2TubeLight, RGB(255, 200, 0), 100, 1);
    // The light over the whole picture: radius n / 2 at its centre (the
    // rate counts the whole square walked).
    register_export("KR2SpotLight", [](HDC dc, int32_t n) { KR2SpotLight(dc, n / 2, n / 2, n / 2, RGB(40, 30, 20)); });
}

}  // namespace kr32::bench
