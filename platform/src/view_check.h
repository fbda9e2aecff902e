// The pixel-view contract, checked: with KR32_CHECK_VIEWS=1 in the
// environment, a surface's pixel view is a copy of its pixels, shared by
// every view of that surface the thread holds, and written back only when
// the last of them is released and one was declared changed. Code that
// writes through a view without declaring it, or keeps a pointer after the
// view is gone, then loses its writes, as it would on a platform whose
// views are converted copies (32-bit BI_RGB DIB sections on Windows).
#pragma once

#include "state.h"

namespace kr32::platform {

bool checking_views();

// The copy's view of `buffer` for `dc` (made at the thread's first view of
// that buffer): its first pixel and row stride.
uint32_t* checked_view(HDC dc, PixelBuffer& buffer, int32_t& stride);

// Releases dc's checked view, writing the copy back when it was the last
// and a view was declared changed; false when dc had no checked view.
bool release_checked_view(HDC dc, bool changed);

}  // namespace kr32::platform
