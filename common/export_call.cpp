/*
 * Turns a call shape and one bag of arguments into a typed call through an untyped function
 * pointer. The shape picks both the function type and the fields of ExportArgs that are passed;
 * fields a shape does not take are ignored. The dispatch runs inside had_memory, so the last error
 * is cleared before the export runs and read right after it, and that is the sole result handed
 * back.
 */
#include "export_call.h"

#include "korel32.h"

namespace kr32app {

namespace {
void call_by_shape(Call call, void* f, const ExportArgs& a);
}  // namespace

bool call_export(Call call, void* f, const ExportArgs& a) {
    return had_memory([&] { call_by_shape(call, f, a); });
}

namespace {

// `f` must really have the parameter list that `call` names: the cast is unchecked, and a mismatch
// is undefined behaviour. The compiler checks the arguments against the representative alone, and
// swapped integers would still compile. There is no default case, so a shape without a case here
// would call nothing and still count as having had its memory.
void call_by_shape(Call call, void* f, const ExportArgs& a) {
    // Each shape's representative export gives the function's type.
    switch (call) {
        case Call::RectNum: reinterpret_cast<decltype(&KR2Blur)>(f)(a.dest, a.left, a.top, a.source, a.width, a.height, a.num); break;
        case Call::RectColor:
            reinterpret_cast<decltype(&KR2Emboss)>(f)(a.dest, a.left, a.top, a.source, a.width, a.height, a.color);
            break;
        case Call::Rect: reinterpret_cast<decltype(&KR2Invert)>(f)(a.dest, a.left, a.top, a.source, a.width, a.height); break;
        case Call::Flip:
            reinterpret_cast<decltype(&KR2Flip)>(f)(a.dest, a.left, a.top, a.source, a.width, a.height, a.num, a.fill_mode);
            break;
        case Call::TubeLight:
            reinterpret_cast<decltype(&KR2TubeLight)>(f)(a.dest, a.left, a.top, a.source, a.width, a.height, a.color,
                                                         a.sel_lux, a.num);
            break;
        // The size goes in twice, after the position and after the source, so both sizes are
        // equal.
        case Call::RotBmp:
            reinterpret_cast<decltype(&KR2RotBmp)>(f)(a.dest, a.left, a.top, a.width, a.height, a.source, a.width,
                                                      a.height, a.angle, a.num);
            break;
        // Placed by pt_x and pt_y, not left and top; `source` is not passed.
        case Call::Blend:
            reinterpret_cast<decltype(&KR2Blend)>(f)(a.dest, a.pt_x, a.pt_y, a.second, a.second_width, a.second_height,
                                                     a.num);
            break;
        case Call::Fill:
            reinterpret_cast<decltype(&KR2FillArea)>(f)(a.dest, a.pt_x, a.pt_y, a.width, a.height, a.second,
                                                        a.second_width, a.second_height, a.color, a.num);
            break;
        case Call::Gradient:
            reinterpret_cast<decltype(&KR2Gradient)>(f)(a.dest, a.width, a.height, a.color1, a.color2, a.num);
            break;
        case Call::Mix:
            reinterpret_cast<decltype(&KR2Mix)>(f)(a.dest, a.left, a.top, a.width, a.height, a.second, a.second_width,
                                                   a.second_height, a.num);
            break;
        case Call::SpotLight: reinterpret_cast<decltype(&KR2SpotLight)>(f)(a.dest, a.pt_x, a.pt_y, a.num, a.color); break;
        case Call::Tile:
            reinterpret_cast<decltype(&KR2TileBmp)>(f)(a.dest, a.width, a.height, a.second, a.second_width,
                                                       a.second_height);
            break;
        case Call::Animation:
            reinterpret_cast<decltype(&KR2Spin)>(f)(a.dest, a.source, a.width, a.height, a.num, a.speed);
            break;
        case Call::RotFrame:
            reinterpret_cast<decltype(&KR2RotFrame)>(f)(a.dest, a.max_width, a.source, a.width, a.height, a.angle);
            break;
        case Call::Stretch:
            reinterpret_cast<decltype(&KR2Stretch)>(f)(a.dest, a.source, a.width, a.height, a.w_num, a.h_num);
            break;
        // One factor, w_num; h_num is ignored, unlike for Stretch.
        case Call::Zoom: reinterpret_cast<decltype(&KR2Zoom)>(f)(a.dest, a.source, a.width, a.height, a.w_num); break;
        case Call::Magnify:
            reinterpret_cast<decltype(&KR2Magnify)>(f)(a.dest, a.pt_x, a.pt_y, a.source, a.mode, a.ray, a.zoom);
            break;
        // Nothing runs, so the last error stays 0 and call_export returns true.
        case Call::TrsptRgn: break;  // takes a window, not a surface
    }
}

}  // namespace

}  // namespace kr32app
