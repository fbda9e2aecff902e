// One export called with the arguments of its declared list, whatever the
// shape of that list. No Qt here: the Python package uses it.
#pragma once

#include "catalogue.h"
#include "kr32_platform.h"

namespace kr32app {

struct ExportArgs {
    HDC dest = 0;
    HDC source = 0;  // hSrcDC: the picture itself, or its copy
    HDC second = 0;  // hBmpDC, and KR2Mix's hSrcDC
    int left = 0, top = 0;
    int width = 0, height = 0;  // SrcWidth/SrcHeight, DestWidth/DestHeight
    int second_width = 1, second_height = 1;
    int max_width = 0;  // KR2RotFrame's square
    int pt_x = 0, pt_y = 0;
    int num = 0, speed = 0, fill_mode = 0, angle = 0, sel_lux = 0, mode = 0, ray = 0, zoom = 0;
    COLORREF color = 0, color1 = 0, color2 = 0;
    double w_num = 0, h_num = 0;
};

// Runs `calls` (of the library or the platform) and says whether each
// operation in them had the memory it needed. The library reports no
// error: where memory is short it draws less, and only the platform's last
// error tells.
template <class Calls>
bool had_memory(Calls&& calls) {
    SetLastError(0);
    calls();
    return GetLastError() != ERROR_NOT_ENOUGH_MEMORY;
}

// Calls `function`, the export of an effect whose parameter list has the
// shape `call`; false when it lacked memory (see had_memory). KR2TrsptRgn,
// which takes a window, is not called here.
bool call_export(Call call, void* function, const ExportArgs& a);

}  // namespace kr32app
