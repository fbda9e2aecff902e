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

/* The 32-bit Windows DLL uses the stdcall convention, as the original
 * library did; everywhere else the platform's own. */
#if defined(_WIN32) && !defined(_WIN64)
#define KR32_CALL __stdcall
#else
#define KR32_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Grey levels: Num levels (1..256) from black to white; the top band is
 * always white, the bottom one black. Other Num: nothing drawn. */
int32_t KR32_CALL KR2GreyScale(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                     int32_t Num);

/* Grey except where one hue dominates: Num 1 red, 2 yellow, 3 blue, 4 green,
 * 5 magenta. Other Num: nothing drawn. */
int32_t KR32_CALL KR2GreyCol(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                   int32_t Num);

/* Shades of Color driven by each pixel's red channel. */
int32_t KR32_CALL KR2Monochrome(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                      COLORREF Color);

/* Contrast: channels of dark pixels (grey below 128) move by 100 - Num, of light
 * ones by Num - 100, clamped; 100 copies. */
int32_t KR32_CALL KR2Contrast(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                    int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Exposure: every channel plus Num - 100, clamped. */
int32_t KR32_CALL KR2Exposure(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                    int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Solarize: channels below 64, 96 or 128 (Num 1, 2, 3) raised by that much;
 * other Num copy. */
int32_t KR32_CALL KR2Solarize(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                    int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Filter: each channel averaged with Color's. */
int32_t KR32_CALL KR2Filter(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                  int32_t SrcWidth, int32_t SrcHeight, COLORREF Color);

/* Channels removed: Num 1 red, 2 green, 3 blue, 4 red and green, 5 green and
 * blue, 6 blue and red; other Num copy. */
int32_t KR32_CALL KR2ValRGB(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Black, white and the three primaries (Num 1 or 2); other Num copy. */
int32_t KR32_CALL KR2Hard(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Drawing medium from the grey level: Num 1 ink wash, 2 sanguine, 3 sepia;
 * other Num: nothing drawn. */
int32_t KR32_CALL KR2Medium(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Each channel made from the two others, variants 1 to 3; other Num: nothing
 * drawn. */
int32_t KR32_CALL KR2Special(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                   int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Pastel tints. */
int32_t KR32_CALL KR2Pastel(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight);

/* Num steps per channel (1..256), levels one above each multiple of 256 / Num;
 * other Num: nothing drawn. */
int32_t KR32_CALL KR2Palette(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                   int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* The six levels per channel of the web palette. */
int32_t KR32_CALL KR2WebColors(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight);

/* The user's 3-D interface colours by two thresholds on the whole colour
 * value (Num 1 or 2; other Num: nothing drawn), written from the
 * destination's origin: source (x, y) lands at (x - Left, y - Top). */
int32_t KR32_CALL KR23DSystem(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                    int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Every pixel unlike the source's pixel (1, 1) painted with Color; the
 * others left as they are. */
int32_t KR32_CALL KR2Mask(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                int32_t SrcWidth, int32_t SrcHeight, COLORREF Color);

/* Inverted colours, through a private copy. */
int32_t KR32_CALL KR2Invert(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight);

/* Each pixel XOR the source's lower-right neighbour (taken before the call). */
int32_t KR32_CALL KR2Neon(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight);

/* Each pixel OR the inverted lower-right neighbour (taken before the call). */
int32_t KR32_CALL KR2Opalescent(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                      int32_t SrcWidth, int32_t SrcHeight);

/* Colour value minus a neighbour's as one 32-bit number: Num 1 below, 2 right,
 * 3 diagonal; other Num: nothing drawn. */
int32_t KR32_CALL KR2Precious(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                    int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Black and white where brightness classes change, from the second column and
 * row on; rules Num 1 to 3 (other Num: black). In place it reads its own
 * results on the left and above. */
int32_t KR32_CALL KR2XRay(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, 
                int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Every second row (T, T + 2, ...) shifted right by Num, walked right to
 * left; up to Num columns beyond the rectangle are written. */
int32_t KR32_CALL KR2Blur(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Sharpened against the upper-left neighbour, divisor Num held to 2..5;
 * the first column and row are not written. In place it reads its own
 * results. */
int32_t KR32_CALL KR2Sharp(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                 int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Red mixed into green and blue: (G + R) / Num, (B + R) / Num, low 8 bits.
 * Num 0: nothing drawn. */
int32_t KR32_CALL KR2Soften(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Relief of the red channel against the lower-right neighbour, tinted by
 * Color. */
int32_t KR32_CALL KR2Emboss(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                  int32_t SrcWidth, int32_t SrcHeight, COLORREF Color);

/* Black-and-white contours of brightness steps of 3 * Num, from a private
 * copy; the first column and row are not written. Num 0: nothing drawn. */
int32_t KR32_CALL KR2Outline(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                   int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Packed difference of colour values at a random distance 2..Num + 1 (one
 * draw per call). Num 0: nothing drawn. */
int32_t KR32_CALL KR2Laser(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                 int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Each pixel from a random distance down and right (one draw per pixel,
 * column by column); the last Num columns and rows are not written. */
int32_t KR32_CALL KR2Diffuse(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                   int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Red from below, green from the right, blue diagonally, at a random
 * multiple of Num (one draw per call). */
int32_t KR32_CALL KR2Papers(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Columns moved vertically by sin(x) * Num - 3, from Num columns and rows in. */
int32_t KR32_CALL KR2Wave(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Only the absolute lattice of spacing Num kept, the rest in the source's
 * pixel (1, 1). Num 0: nothing drawn. */
int32_t KR32_CALL KR2Grid(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Num x Num blocks of averaged colour, aligned to the right and bottom
 * edges. Num <= 0: nothing drawn. */
int32_t KR32_CALL KR2Mosaic(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Faded Num percent toward the destination's pixel (1, 1). */
int32_t KR32_CALL KR2Evanescent(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                      int32_t SrcWidth, int32_t Height, int32_t Num);

/* Folded grey bands, factor Num (at least 2). */
int32_t KR32_CALL KR2Ghost(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                 int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Tinted half way toward Color and lit (Num 1) or darkened (Num 2) by a
 * light starting at SelLux that falls by 5 every third absolute column;
 * other Num: nothing drawn. */
int32_t KR32_CALL KR2TubeLight(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC,
                     int32_t SrcWidth, int32_t SrcHeight, COLORREF Color, int32_t SelLux, int32_t Num);

/* A disc of light of radius Num and colour Color added around (PtX, Pty) of
 * the destination. */
int32_t KR32_CALL KR2SpotLight(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t Num, COLORREF Color);

/* Mirror image, through a copy: Num 1 horizontal, 2 vertical (in place, one
 * pixel beyond the edge), 3 right, 4 left, 5 down, 6 up; FillMode 1 opaque,
 * 2 leaving out the destination's pixel (1, 1). Others: nothing drawn. */
int32_t KR32_CALL KR2Flip(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                int32_t Num, int32_t FillMode);

/* The rectangle turned by Angle degrees about its centre, drawn twice per
 * pixel (X and X + 1) inside 0..DestWidth x 0..DestHeight; Num 1 opaque,
 * 2 leaving out the copy's pixel (1, 1); other Num: nothing drawn. */
int32_t KR32_CALL KR2RotBmp(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight, HDC hSrcDC,
                  int32_t SrcWidth, int32_t SrcHeight, int32_t Angle, int32_t Num);

/* The picture turned by Angle degrees in a MaxWidth square, moved toward the
 * origin by its minima (starting at the centre). */
int32_t KR32_CALL KR2RotFrame(HDC hDestDC, int32_t MaxWidth, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                    int32_t Angle);

/* Scaled by wNum x hNum to the origin. Sizes that truncate outside 1..65535:
 * nothing drawn. */
int32_t KR32_CALL KR2Stretch(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum, double hNum);

/* Scaled by wNum both ways to the origin. */
int32_t KR32_CALL KR2Zoom(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, double wNum);

/* A lens of side 2 * Ray showing the point's neighbourhood enlarged Zoom
 * times, over the point (Mode 0) or at the origin (Mode 1). */
int32_t KR32_CALL KR2Magnify(HDC hDestDC, int32_t PtX, int32_t PtY, HDC hSrcDC, int32_t Mode, int32_t Ray,
                   int32_t Zoom);

/* The destination covered with copies of the BmpWidth x BmpHeight bitmap. */
int32_t KR32_CALL KR2TileBmp(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                   int32_t BmpHeight);

/* The destination ANDed with copies of the bitmap. */
int32_t KR32_CALL KR2Texture(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                   int32_t BmpHeight);

/* The bitmap mixed Num percent into the destination at (PtX, Pty), leaving
 * out its pixel (1, 1)'s colour. */
int32_t KR32_CALL KR2Blend(HDC hDestDC, int32_t PtX, int32_t Pty, HDC hBmpDC, int32_t BmpWidth, int32_t BmpHeight,
                 int32_t Num);

/* The whole source stretched over the rectangle and mixed Num percent in. */
int32_t KR32_CALL KR2Mix(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight, HDC hSrcDC,
               int32_t SrcWidth, int32_t SrcHeight, int32_t Num);

/* Paint-bucket fill from (PtX, Pty) with Color; Num 3 then tiles every pixel
 * of Color with the bitmap. */
int32_t KR32_CALL KR2FillArea(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC,
                    int32_t BmpWidth, int32_t BmpHeight, COLORREF Color, int32_t Num);

/* Every pixel of the colour at (PtX, Pty) repainted: Color (Num 1, 2) or the
 * tiled bitmap (Num 3). */
int32_t KR32_CALL KR2FillColor(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC,
                     int32_t BmpWidth, int32_t BmpHeight, COLORREF Color, int32_t Num);

/* Pixels of the destination's pixel (1, 1) colour repainted with a gradient
 * from Color1 to Color2: Num 1 vertical, 2 horizontal, 3 circular, 4 and 5
 * diagonal. */
int32_t KR32_CALL KR2Gradient(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, COLORREF Color1, COLORREF Color2,
                    int32_t Num);

/* Animated: Num 1, 2 spin (growing from the centre line), 3..6 pixel by
 * pixel, 7, 8 a sliding band stretched Speed / 10 times; pauses of Speed ms
 * in modes 1, 2. Other modes: nothing drawn. */
int32_t KR32_CALL KR2Spin(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed);

/* Animated: Num 1 a growing window, 2..5 slides, 6..9 stretches; pauses of
 * Speed ms (mode 1) or Speed / 3 ms. Other modes: nothing drawn. */
int32_t KR32_CALL KR2Wipe(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed);

/* Animated: the picture scaled up from 10 pixels wide, Num 1 centre, 2 left,
 * 3 right, 4 bottom, 5 top; a pause of Speed ms before every frame. */
int32_t KR32_CALL KR2Explode(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed);

/* The window's shape cut to leave out runs of the key colour (Num 1: its
 * pixel (1, 1), Num 2: Color), scanning at most 801 x 601 pixels; the
 * window owns the new region. */
int32_t KR32_CALL KR2TrsptRgn(HWND hSrcHwnd, int32_t SrcWidth, int32_t SrcHeight, COLORREF Color, int32_t Num);

/* The screen block at the window's client point, painted at that point's
 * screen coordinates of the destination. */
int32_t KR32_CALL KR2ZSave(HDC hDestDC, HWND hSrcHwnd, int32_t PtX, int32_t PtY, int32_t SrcWidth, int32_t SrcHeight);

#ifdef __cplusplus
}
#endif

#endif
