// The colour effects, with the options the demonstration program offers by default.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

// The order of these calls is the order of the summary's rows. None has a prepare step, so each
// export starts from the picture as the runs before it left it.
void register_colour_exports() {
    // The value after the function is appended to the frame: KR2GreyScale(dc, 0, 0, dc, n, n, 7).
    register_frame_export("KR2GreyScale", KR2GreyScale, 7);
    register_frame_export("KR2GreyCol", KR2GreyCol, 2);
    register_frame_export("KR2Monochrome", KR2Monochrome, RGB(100, 200, 50));
    register_frame_export("KR2Contrast", KR2Contrast, 150);
    register_frame_export("KR2Exposure", KR2Exposure, 150);
    register_frame_export("KR2Solarize", KR2Solarize, 2);
    register_frame_export("KR2Filter", KR2Filter, RGB(30, 140, 250));
    register_frame_export("KR2ValRGB", KR2ValRGB, 1);
    register_frame_export("KR2Hard", KR2Hard, 1);
    register_frame_export("KR2Medium", KR2Medium, 2);
    register_frame_export("KR2Special", KR2Special, 2);
    register_frame_export("KR2Palette", KR2Palette, 4);
    register_frame_export("KR23DSystem", KR23DSystem, 1);
    register_frame_export("KR2Mask", KR2Mask, RGB(255, 0, 255));
    register_frame_export("KR2Precious", KR2Precious, 2);
    register_frame_export("KR2XRay", KR2XRay, 2);
    // From here on the option pack is empty and the call ends with the frame, as in KR2Pastel(dc,
    // 0, 0, dc, n, n).
    register_frame_export("KR2Pastel", KR2Pastel);
    register_frame_export("KR2WebColors", KR2WebColors);
    register_frame_export("KR2Invert", KR2Invert);
    register_frame_export("KR2Neon", KR2Neon);
    register_frame_export("KR2Opalescent", KR2Opalescent);
}

}  // namespace kr32::bench
