// Block transfers as effects use them: the platform's BitBlt on the fast
// path, and the same transfer made one platform call per pixel on the
// reference path.
#pragma once

#include <cstdint>

#include "kr32_platform.h"

namespace kr32 {

// dest = op(src, dest) over w x h, source taken as it was before the call;
// destination pixels whose source lies outside stay unchanged. Supports
// SRCCOPY, NOTSRCCOPY, SRCINVERT and MERGEPAINT.
void block_transfer(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                    DWORD rop);

}  // namespace kr32
