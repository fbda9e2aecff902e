// KR2Spin, KR2Wipe and KR2Explode: a picture drawn as an animation.
//
// Each copies the source's top-left W x H block into a private surface
// first and draws every frame from it straight onto the destination, in
// order, with the stated pause before each frame; the call returns when the
// animation is over. Frame counters run over whole int ranges (a 16-bit
// counter could never pass 65535 and would not end).
#include <algorithm>
#include <cstdint>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "scratch.h"

namespace kr32 {
namespace {

// A negative pause is taken as none.
void pause(int64_t milliseconds) { Sleep(static_cast<DWORD>(std::clamp<int64_t>(milliseconds, 0, UINT32_MAX))); }

// The source's W x H block in a private surface.
struct Copy {
    int32_t w, h;
    ScratchSurface surface;
    Copy(HDC src, int32_t width, int32_t height)
        : w(low16(width)), h(low16(height)), surface(src, w, h) {
        if (surface.ok()) BitBlt(surface.dc(), 0, 0, w, h, src, 0, 0, SRCCOPY);
    }
    HDC dc() const { return surface.dc(); }
    bool ok() const { return surface.ok(); }
};

// One pixel of the copy, read and written through the platform: these
// modes pace themselves by one read and one write per pixel.
void copy_pixel(HDC dest, const Copy& copy, int32_t x, int32_t y) { SetPixelV(dest, x, y, GetPixel(copy.dc(), x, y)); }

void stretch_whole(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, const Copy& copy) {
    StretchBlt(dest, x, y, w, h, copy.dc(), 0, 0, copy.w, copy.h, SRCCOPY);
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2Spin(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed) {
    if (Num < 1 || Num > 8) return 0;  // no such mode: nothing drawn
    const int32_t w = low16(SrcWidth), h = low16(SrcHeight);
    if (Num >= 7) {
        // Speed is a stretch factor here: at least 20, k = Speed / 10.
        const int64_t k = std::max(Speed, 20) / 10;
        if (k * w > 65535) return 0;  // a stretched copy that no bitmap can hold: nothing drawn
        const auto kw = static_cast<int32_t>(k * w);
        ScratchSurface wide(hSrcDC, kw, h);
        if (!wide.ok()) return 0;
        StretchBlt(wide.dc(), 0, 0, kw, h, hSrcDC, 0, 0, w, h, SRCCOPY);
        const auto k32 = static_cast<int32_t>(k);
        for (int32_t i = 0; i < w; ++i) {
            if (Num == 7) {
                StretchBlt(hDestDC, 0, 0, i, h, wide.dc(), 0, 0, k32 * i, h, SRCCOPY);
                BitBlt(hDestDC, i, 0, w - i, h, wide.dc(), k32 * i, 0, SRCCOPY);
            } else {
                StretchBlt(hDestDC, w - i, 0, i, h, wide.dc(), k32 * (w - i), 0, k32 * i, h, SRCCOPY);
                BitBlt(hDestDC, 0, 0, w - i, h, wide.dc(), (k32 - 1) * (w - i), 0, SRCCOPY);
            }
        }
        return 0;
    }
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    if (!copy.ok()) return 0;
    switch (Num) {
        case 1:  // grows from a vertical line at the centre, one step short
            for (int32_t i = 0; i < w / 2; ++i) {
                pause(Speed);
                stretch_whole(hDestDC, w / 2 - i, 0, 2 * i, h, copy);
            }
            break;
        case 2:
            for (int32_t i = 0; i < h / 2; ++i) {
                pause(Speed);
                stretch_whole(hDestDC, 0, h / 2 - i, w, 2 * i, copy);
            }
            break;
        case 3:  // pixel by pixel: columns left to right, each top to bottom
        case 4:  // columns right to left
            for (int32_t k = 0; k < w; ++k)
                for (int32_t y = 0; y < h; ++y) copy_pixel(hDestDC, copy, Num == 3 ? k : w - 1 - k, y);
            break;
        case 5:  // rows top to bottom, each left to right
        case 6:  // rows bottom to top
            for (int32_t k = 0; k < h; ++k)
                for (int32_t x = 0; x < w; ++x) copy_pixel(hDestDC, copy, x, Num == 5 ? k : h - 1 - k);
            break;
        default:
            break;
    }
    return 0;
}

KR32_EXPORT int32_t KR2Wipe(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed) {
    if (Num < 1 || Num > 9) return 0;  // no such mode: nothing drawn
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    if (!copy.ok()) return 0;
    const int32_t w = copy.w, h = copy.h;
    const int64_t wait = Num == 1 ? Speed : Speed / 3;
    const HDC c = copy.dc();
    if (Num == 1) {
        // A centred window of the new picture grows, keeping proportions.
        for (int32_t i = 10; i <= w; ++i) {
            pause(wait);
            const auto wh = static_cast<int32_t>(int64_t{h} * i / w);
            const int32_t x = (w - i) / 2, y = (h - wh) / 2;
            BitBlt(hDestDC, x, y, i, wh, c, x, y, SRCCOPY);
        }
        return 0;
    }
    const int32_t frames = Num == 2 || Num == 3 || Num == 6 || Num == 7 ? w : h;
    for (int32_t i = 0; i <= frames; ++i) {
        pause(wait);
        switch (Num) {
            case 2: BitBlt(hDestDC, 0, 0, i, h, c, w - i, 0, SRCCOPY); break;  // slides in from the left
            case 3: BitBlt(hDestDC, w - i, 0, i, h, c, 0, 0, SRCCOPY); break;  // from the right
            case 4: BitBlt(hDestDC, 0, 0, w, i, c, 0, h - i, SRCCOPY); break;  // down from the top
            case 5: BitBlt(hDestDC, 0, h - i, w, i, c, 0, 0, SRCCOPY); break;  // up from the bottom
            case 6: stretch_whole(hDestDC, 0, 0, i, h, copy); break;            // grows from the left edge
            case 7: stretch_whole(hDestDC, w - i, 0, i, h, copy); break;        // from the right edge
            case 8: stretch_whole(hDestDC, 0, 0, w, i, copy); break;            // from the top
            case 9: stretch_whole(hDestDC, 0, h - i, w, i, copy); break;        // from the bottom
        }
    }
    return 0;
}

KR32_EXPORT int32_t KR2Explode(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num,
                               int32_t Speed) {
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    const int32_t w = low16(SrcWidth), h = low16(SrcHeight);
    // W - 9 frames in every mode; an unknown mode still pauses each time.
    for (int32_t s = 10; s <= w; ++s) {
        pause(Speed);
        if (!copy.ok()) continue;
        const auto sh = static_cast<int32_t>(int64_t{h} * s / w);
        switch (Num) {
            case 1: stretch_whole(hDestDC, (w - s) / 2, (h - sh) / 2, s, sh, copy); break;  // from the centre
            case 2: stretch_whole(hDestDC, 0, 0, s, h, copy); break;                         // from the left
            case 3: stretch_whole(hDestDC, w - s, 0, s, h, copy); break;                     // from the right
            case 4: stretch_whole(hDestDC, 0, h - sh, w, sh, copy); break;                   // from the bottom
            case 5: stretch_whole(hDestDC, 0, 0, w, sh, copy); break;                        // from the top
            default: break;
        }
    }
    return 0;
}
