/* kr32_platform.h for Windows: the real GDI in place of our platform layer.
 *
 * The effects include this header by the same name on both platforms. Here
 * it brings <windows.h>, declares the few operations our platform has and
 * GDI has not (pixel views, regions from rectangles; implemented over DIB
 * sections in gdi_seam.cpp) and cuts colours to their 24 bits where they
 * enter GDI: our platform stores the low 24 bits of whatever it is given,
 * while GDI reads a set top byte as a palette index. */
#ifndef KR32_PLATFORM_H
#define KR32_PLATFORM_H

#include <stdint.h>
#include <windows.h>

#include "../../platform/include/kr32_surface_pixels.h"  /* the pixel views' layout, shared */

#ifdef __cplusplus
extern "C" {
#endif

/* A view of a memory surface whose bitmap is a 32-bit DIB section, in
 * COLORREF order (0x00BBGGRR): the DIB's own memory when it holds that
 * order (BI_BITFIELDS with the masks of COLORREF), a converted copy for a
 * BI_RGB one (0x00RRGGBB), written back by UnlockSurfacePixels when
 * changed. 0 for anything else (device-dependent bitmaps, windows, the
 * screen): the effects then take one GDI call per pixel. */
BOOL LockSurfacePixels(HDC dc, SurfacePixels* pixels);
void UnlockSurfacePixels(HDC dc, BOOL changed);

/* The union of `count` rectangles as one region. */
HRGN CreateRegionFromRects(const RECT* rects, int32_t count);

static inline BOOL kr32_SetPixelV(HDC dc, int x, int y, COLORREF c) { return SetPixelV(dc, x, y, c & 0x00FFFFFF); }
static inline COLORREF kr32_SetPixel(HDC dc, int x, int y, COLORREF c) { return SetPixel(dc, x, y, c & 0x00FFFFFF); }
static inline HBRUSH kr32_CreateSolidBrush(COLORREF c) { return CreateSolidBrush(c & 0x00FFFFFF); }
static inline BOOL kr32_ExtFloodFill(HDC dc, int x, int y, COLORREF c, UINT type) {
    return ExtFloodFill(dc, x, y, c & 0x00FFFFFF, type);
}
#define SetPixelV kr32_SetPixelV
#define SetPixel kr32_SetPixel
#define CreateSolidBrush kr32_CreateSolidBrush
#define ExtFloodFill kr32_ExtFloodFill

#ifdef __cplusplus
}
#endif

#endif
