// Mirroring, rotation, scaling, tiling, blending, fills and gradient, with
// the demonstration program's default options.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

void register_geometry_exports() {
    register_frame_export("KR2Flip", KR2Flip, 1, 1);
    register_export("KR2RotBmp", [](HDC dc, int32_t n) { KR2RotBmp(dc, 0, 0, n, n, dc, n, n, 30, 1); });
    register_export("KR2RotFrame", [](HDC dc, int32_t n) { KR2RotFrame(dc, n, dc, n, n, 30); });
    register_export("KR2Stretch", [](HDC dc, int32_t n) { KR2Stretch(dc, dc, n, n, 0.5, 1.0); });
    register_export("KR2Zoom", [](HDC dc, int32_t n) { KR2Zoom(dc, dc, n, n, 1.5); });
    // The lens at its defaults (Ray 50, Zoom 5) over the picture's centre:
    // the rate counts the lens's 100 x 100 pixels.
    register_export("KR2Magnify", [](HDC dc, int32_t n) { KR2Magnify(dc, n / 2, n / 2, dc, 0, 50, 5); },
                    {.pixels_per_call = 100.0 * 100.0, .prepare = {}});
    register_export("KR2TileBmp", [](HDC dc, int32_t n) { KR2TileBmp(dc, n, n, tile_picture(), 256, 256); });
    register_export("KR2Texture", [](HDC dc, int32_t n) { KR2Texture(dc, n, n, tile_picture(), 256, 256); });
    register_export("KR2Blend", [](HDC dc, int32_t n) { KR2Blend(dc, 0, 0, second_picture(), n, n, 50); });
    register_export("KR2Mix", [](HDC dc, int32_t n) { KR2Mix(dc, 0, 0, n, n, second_picture(), n, n, 50); });
    // The fills on a picture that is one colour: the whole picture is one
    // area, and every pixel has the pointed colour.
    const auto plain = [](HDC dc, int32_t n) { BitBlt(dc, 0, 0, n, n, 0, 0, 0, WHITENESS); };
    register_export("KR2FillArea",
                    [](HDC dc, int32_t n) { KR2FillArea(dc, n / 2, n / 2, n, n, tile_picture(), 256, 256, 0xFF, 3); },
                    {.pixels_per_call = 0, .prepare = plain});
    register_export("KR2FillColor",
                    [](HDC dc, int32_t n) { KR2FillColor(dc, n / 2, n / 2, n, n, tile_picture(), 256, 256, 0xFF, 3); },
                    {.pixels_per_call = 0, .prepare = plain});
    register_export("KR2Gradient",
                    [](HDC dc, int32_t n) { KR2Gradient(dc, n, n, RGB(255, 0, 0), RGB(0, 0, 255), 3); },
                    {.pixels_per_call = 0, .prepare = plain});
}

}  // namespace kr32::bench
