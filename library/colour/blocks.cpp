// KR2Invert, KR2Neon and KR2Opalescent: raster operations on blocks.
#include "blocks.h"

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

using namespace kr32;

KR32_EXPORT int32_t KR2Invert(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight) {
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    // Through a private copy: a scratch pixel whose source lies outside
    // stays black and is written inverted, as white. Only the part of the
    // rectangle that the destination can change is copied.
    const Rect part = intersect({l, t, l + w, t + h}, writable_rect(hDestDC));
    if (part.empty()) return 0;
    ScratchSurface scratch(hSrcDC, part.width(), part.height());
    if (!scratch.ok()) return 0;
    block_transfer(scratch.dc(), 0, 0, part.width(), part.height(), hSrcDC, part.left, part.top, SRCCOPY);
    block_transfer(hDestDC, part.left, part.top, part.width(), part.height(), scratch.dc(), 0, 0, NOTSRCCOPY);
    return 0;
}

// Each pixel combined with the source's pixel one to the right and one
// down, all source pixels taken as they were before the call.
KR32_EXPORT int32_t KR2Neon(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight) {
    const int32_t l = low16(Left), t = low16(Top);
    block_transfer(hDestDC, l, t, low16(SrcWidth), low16(SrcHeight), hSrcDC, l + 1, t + 1, SRCINVERT);
    return 0;
}

KR32_EXPORT int32_t KR2Opalescent(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                  int32_t SrcHeight) {
    const int32_t l = low16(Left), t = low16(Top);
    block_transfer(hDestDC, l, t, low16(SrcWidth), low16(SrcHeight), hSrcDC, l + 1, t + 1, MERGEPAINT);
    return 0;
}
