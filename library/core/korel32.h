/* korel32.h - the Korel32 raster effects.
 *
 * Usage:
 *   #include "korel32.h"
 *   // Turn the 100 x 80 block at (10, 20) of a surface into 4 grey levels,
 *   // in place:
 *   KR2GreyScale(dc, 10, 20, dc, 100, 80, 4);
 *
 * Every export reads pixels of hSrcDC (or of the surface it names), writes
 * pixels of hDestDC and returns 0; bad handles and sizes simply draw nothing.
 * Coordinates and sizes are used through their low 16 bits, unsigned
 * (Left = 65546 acts as 10). A rectangle is walked column by column, left to
 * right and each column top to bottom, and each pixel is written before the
 * next is read: run in place, an effect that reads left or upper neighbours
 * sees its own results. Colours are COLORREF 0x00BBGGRR; reading outside a
 * surface gives 0xFFFFFFFF, which the formulas use like white.
 */
#ifndef KOREL32_H
#define KOREL32_H

#include <stdint.h>

#include "kr32_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Grey levels: Num levels (1..256) from black to white; the top band is
 * always white, the bottom one black. Other Num: nothing drawn. */
int32_t KR2GreyScale(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                     int32_t Num);

/* Grey except where one hue dominates: Num 1 red, 2 yellow, 3 blue, 4 green,
 * 5 magenta. Other Num: nothing drawn. */
int32_t KR2GreyCol(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                   int32_t Num);

/* Shades of Color driven by each pixel's red channel. */
int32_t KR2Monochrome(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                      COLORREF Color);

#ifdef __cplusplus
}
#endif

#endif
