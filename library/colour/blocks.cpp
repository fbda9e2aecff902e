// KR2Invert, KR2Neon and KR2Opalescent: raster operations on blocks.
#include "blocks.h"

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// Each destination pixel depends only on the source pixel at the same
// place, taken before the call: a mapping, whatever the overlap. A pixel
// read from outside the source stands for the copy's untouched black,
// written inverted as white.
struct InvertMap {
    uint32_t operator()(uint32_t c) const { return c ^ 0x00FFFFFFu; }
    uint32_t outside(uint32_t) const { return 0x00FFFFFFu; }
};
KR32_MAPPING_ROWS(kInvertRows, InvertMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Invert)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight) {
    bool fast;
    {
        SurfaceView d(hDestDC), s(hSrcDC);
        fast = fast_path(d, s);
    }
    if (fast) {
        const InvertMap map;
        run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kInvertRows, map);
        return 0;
    }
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
// down, all source pixels taken as they were before the call: one block
// transfer of the platform's, on the calling thread.
KR32_EFFECT(KR2Neon)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight) {
    const int32_t l = low16(Left), t = low16(Top);
    block_transfer(hDestDC, l, t, low16(SrcWidth), low16(SrcHeight), hSrcDC, l + 1, t + 1, SRCINVERT);
    return 0;
}

KR32_EFFECT(KR2Opalescent)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                  int32_t SrcHeight) {
    const int32_t l = low16(Left), t = low16(Top);
    block_transfer(hDestDC, l, t, low16(SrcWidth), low16(SrcHeight), hSrcDC, l + 1, t + 1, MERGEPAINT);
    return 0;
}
