/* kr32_platform.h - drawing surfaces, regions, windows and system services.
 *
 * A software stand-in for the platform's graphics, window and kernel
 * services, shared by the Korel32 library and the programs that call it so
 * that both see the same handles.
 *
 * Usage:
 *   HDC dc = CreateCompatibleDC(0);                 // memory surface
 *   HBITMAP bmp = CreateCompatibleBitmap(dc, 64, 48);  // new pixels black
 *   HGDIOBJ old = SelectObject(dc, bmp);
 *   SetPixelV(dc, 3, 4, RGB(255, 0, 0));
 *   COLORREF c = GetPixel(dc, 3, 4);                // 0x000000FF
 *   SelectObject(dc, old);
 *   DeleteDC(dc);
 *   DeleteObject(bmp);
 *
 * Conventions:
 *   - Handles are 32-bit values; 0 is never a valid handle. A zero, stale or
 *     made-up handle is found invalid and the operation does nothing and
 *     returns its failure value (0, or CLR_INVALID for reads).
 *   - Colours are COLORREF 0x00BBGGRR. A colour whose top byte is not 0 is
 *     stored as its low 24 bits, so a pixel never reads back with a top byte.
 *   - Reading outside a surface, or outside its clip (a window's region),
 *     gives CLR_INVALID (0xFFFFFFFF); writes there are ignored.
 *   - Coordinates are not wrapped: (65539, 0) is outside a 100-pixel surface.
 *   - All functions may be called from any thread; one surface must not be
 *     used by two threads at the same time. The screen and the windows on
 *     it count as one surface: while a thread draws on a window, no other
 *     thread reads the screen (and the reverse). Windows apart from the
 *     screen, and memory surfaces, may be drawn on by a thread each.
 */
#ifndef KR32_PLATFORM_H
#define KR32_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include "kr32_surface_pixels.h"

#if defined(KR32_PLATFORM_BUILD)
#define KR32_PLATFORM_API __attribute__((visibility("default")))
#else
#define KR32_PLATFORM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t COLORREF;

typedef uint32_t HGDIOBJ;
typedef uint32_t HDC;
typedef uint32_t HBITMAP;
typedef uint32_t HBRUSH;
typedef uint32_t HRGN;
typedef uint32_t HWND;

typedef struct POINT {
    int32_t x;
    int32_t y;
} POINT;

typedef struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RECT;

#define RGB(r, g, b) \
    ((COLORREF)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define CLR_INVALID 0xFFFFFFFFu

/* Raster operations: the bitwise rule on the 24-bit colour values. */
#define SRCCOPY 0x00CC0020u    /* D = S        */
#define SRCPAINT 0x00EE0086u   /* D = S | D    */
#define SRCAND 0x008800C6u     /* D = S & D    */
#define SRCINVERT 0x00660046u  /* D = S ^ D    */
#define NOTSRCCOPY 0x00330008u /* D = ~S       */
#define MERGEPAINT 0x00BB0226u /* D = ~S | D   */
#define DSTINVERT 0x00550009u  /* D = ~D       */
#define BLACKNESS 0x00000042u  /* D = 0        */
#define WHITENESS 0x00FF0062u  /* D = 0xFFFFFF */

/* Stretching modes. */
#define BLACKONWHITE 1 /* shrinking ANDs every source pixel that lands on a destination pixel */
#define WHITEONBLACK 2 /* shrinking ORs them */
#define COLORONCOLOR 3 /* one source pixel per destination pixel */

/* Flood fill types. */
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

/* Region modes, polygon fill modes and region kinds. */
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ALTERNATE 1
#define WINDING 2
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

/* System colours. */
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_BTNHIGHLIGHT 20

/* System metrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

/* ---- Memory surfaces and objects ---------------------------------------- */

/* A memory surface compatible with dc (0: with the screen). Its first
 * selected bitmap is a 1 x 1 black stock bitmap and its brush is white. */
KR32_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
/* The most memory one bitmap (or window surface) may take: 2^31 bytes, four
 * bytes a pixel. A side may be far above 65535 (589,473 x 5 is fine); the
 * pixel count is what is limited. */
#define KR32_MAX_BITMAP_BYTES 0x80000000ull

/* A width x height bitmap of black pixels; 0 for a bad surface, a size below
 * 1, more than KR32_MAX_BITMAP_BYTES, or when the memory cannot be had. */
KR32_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
KR32_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
/* Selects a bitmap (memory surfaces only) or a brush; returns the previously
 * selected object of that kind, 0 on failure. A bitmap is selected into at
 * most one surface at a time. */
KR32_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/* Deletes a bitmap, brush or region. Fails (0) for an object still selected
 * into a surface, for a stock object and for a bad handle. */
KR32_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
/* Deletes a memory surface; its selected objects become free. */
KR32_PLATFORM_API BOOL DeleteDC(HDC dc);

/* ---- Pixels -------------------------------------------------------------- */

KR32_PLATFORM_API COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
/* The smallest rectangle holding every pixel a drawing on the surface can
 * change: a memory surface's bitmap, a window's client area (within its
 * region where the region clips), the screen. Returns the clip's kind
 * (NULLREGION, SIMPLEREGION, COMPLEXREGION), RGN_ERROR for a bad handle. */
KR32_PLATFORM_API int32_t GetClipBox(HDC dc, RECT* box);
/* Returns the colour set, or CLR_INVALID when nothing was written. */
KR32_PLATFORM_API COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);
KR32_PLATFORM_API BOOL SetPixelV(HDC dc, int32_t x, int32_t y, COLORREF color);

/* ---- Blocks -------------------------------------------------------------- */

/* The source is taken as it was before the call, also where it overlaps the
 * destination on one surface. Destination pixels whose source lies beyond the
 * source surface stay unchanged. BLACKNESS and WHITENESS ignore the source. */
KR32_PLATFORM_API BOOL BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                              int32_t src_x, int32_t src_y, DWORD rop);
/* Scaled copy (SRCCOPY only). A negative width or height mirrors that axis.
   A surface stretched onto itself reads its source as it was. */
KR32_PLATFORM_API BOOL StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                                  int32_t src_x, int32_t src_y, int32_t src_width, int32_t src_height,
                                  DWORD rop);
/* Returns the previous mode (BLACKONWHITE on a new surface), 0 on failure. */
KR32_PLATFORM_API int32_t SetStretchBltMode(HDC dc, int32_t mode);
KR32_PLATFORM_API int32_t GetStretchBltMode(HDC dc);

/* Paints, with the surface's brush, the 4-connected area of pixels of colour
 * `color` that holds (x, y) (FLOODFILLSURFACE only). 0 when the seed lies
 * outside or has another colour. */
KR32_PLATFORM_API BOOL ExtFloodFill(HDC dc, int32_t x, int32_t y, COLORREF color, UINT type);

/* ---- Regions ------------------------------------------------------------- */

/* Regions cover [left, right) x [top, bottom). Ellipses and polygons leave out
 * their right and bottom edges, as rectangles do. */
KR32_PLATFORM_API HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
KR32_PLATFORM_API HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* A polygon of 3 to 1,000,000 points, filled by ALTERNATE or WINDING: the
 * pixels whose centres lie inside. 0 when its edges cross more than 2^24
 * rows of pixels in all (the work and memory such a region would take). */
KR32_PLATFORM_API HRGN CreatePolygonRgn(const POINT* points, int32_t count, int32_t fill_mode);
/* dest = src1 op src2 (src2 unused for RGN_COPY); returns the result's kind,
 * RGN_ERROR on failure. dest may be src1 or src2. */
KR32_PLATFORM_API int32_t CombineRgn(HRGN dest, HRGN src1, HRGN src2, int32_t mode);
KR32_PLATFORM_API BOOL PtInRegion(HRGN region, int32_t x, int32_t y);
KR32_PLATFORM_API int32_t GetRgnBox(HRGN region, RECT* box);
KR32_PLATFORM_API BOOL EqualRgn(HRGN a, HRGN b);
/* The union of `count` rectangles, made at once (like a region built from a
 * list of rectangles); 0 on failure. */
KR32_PLATFORM_API HRGN CreateRegionFromRects(const RECT* rects, int32_t count);
/* The region as rectangles, one per span of each row, top to bottom and
 * left to right. Writes at most `capacity` of them and returns how many
 * there are (-1 for a bad handle), so a caller can ask with 0 first. */
KR32_PLATFORM_API int32_t GetRegionRects(HRGN region, RECT* rects, int32_t capacity);

/* ---- Windows and the screen ---------------------------------------------- */

/* A window whose client area of width x height black pixels starts at screen
 * position (x, y). Later windows lie above earlier ones. 0 on bad sizes. */
KR32_PLATFORM_API HWND CreateHostWindow(int32_t x, int32_t y, int32_t width, int32_t height);
KR32_PLATFORM_API BOOL DestroyHostWindow(HWND window);
/* Moves and resizes; pixels inside both sizes are kept, new ones are black. */
KR32_PLATFORM_API BOOL MoveHostWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
/* A hidden window keeps its surface but takes no part in the screen: the
 * screen shows what lies below it. Windows are shown when created. */
KR32_PLATFORM_API BOOL ShowHostWindow(HWND window, BOOL visible);
/* The window's client surface (0: the whole screen's surface). Release it
 * with ReleaseDC. A window's surface is clipped to the window's region. */
KR32_PLATFORM_API HDC GetDC(HWND window);
KR32_PLATFORM_API int32_t ReleaseDC(HWND window, HDC dc);
KR32_PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
/* The window takes the region (0: none) and owns it from then on: the handle
 * is no longer the caller's. Returns 0 on failure. */
KR32_PLATFORM_API int32_t SetWindowRgn(HWND window, HRGN region, BOOL redraw);
/* Whether the window's region also clips drawing on its surface (the
 * default). A window that keeps a persistent image is drawn on in full; its
 * region shapes only what the screen shows of it. */
KR32_PLATFORM_API BOOL SetHostWindowSurfaceClip(HWND window, BOOL clip_to_region);
/* Copies the window's region into `region`; RGN_ERROR when it has none. */
KR32_PLATFORM_API int32_t GetWindowRgn(HWND window, HRGN region);

#define WINDOW_CHANGED_PIXELS 1
#define WINDOW_CHANGED_REGION 2
#define WINDOW_CHANGED_GEOMETRY 4
/* Told, on the thread that made the change, when a window's pixels, region
 * or place change, so that a toolkit can repaint or reshape it. One
 * listener; 0 removes it. */
typedef void (*WindowChangeListener)(HWND window, int32_t changes, void* context);
KR32_PLATFORM_API void SetWindowChangeListener(WindowChangeListener listener, void* context);

/* The screen is 1024 x 768 until a host sets its size. Where no window
 * covers it, it shows its own desktop pixels (black at first). */
KR32_PLATFORM_API BOOL SetScreenSize(int32_t width, int32_t height);
KR32_PLATFORM_API int32_t GetSystemMetrics(int32_t index);

/* ---- System services ----------------------------------------------------- */

KR32_PLATFORM_API COLORREF GetSysColor(int32_t index);
KR32_PLATFORM_API BOOL SetSysColors(int32_t count, const int32_t* elements, const COLORREF* colors);
KR32_PLATFORM_API void Sleep(DWORD milliseconds);

/* The calling thread's last error. An operation that cannot have the memory
 * it needs (a bitmap's pixels, a region's spans, a copy's buffer) sets
 * ERROR_NOT_ENOUGH_MEMORY and fails as with a bad handle; nothing clears it
 * but SetLastError. So a caller learns whether a call of the library (which
 * reports no error, and draws less when memory is short) lacked memory:
 * SetLastError(0) before, GetLastError() after. */
#define ERROR_NOT_ENOUGH_MEMORY 8
KR32_PLATFORM_API DWORD GetLastError(void);
KR32_PLATFORM_API void SetLastError(DWORD error);

/* Replaces sleeping, for tests: while a hook is set, Sleep calls it with the
 * pause instead of waiting. 0 restores real sleeping. */
typedef void (*SleepHook)(DWORD milliseconds, void* context);
KR32_PLATFORM_API void SetSleepHook(SleepHook hook, void* context);

/* ---- Direct pixel access ------------------------------------------------- */


/* Fills `pixels` for a surface; 0 for the stock bitmap or a bad handle.
 * The contract: the pointers are valid only until UnlockSurfacePixels; a
 * caller that wrote through the view says so with changed = 1 (so that
 * hosts are told, and so that a view that is a copy is written back); no
 * other drawing on the surface may happen while the view is held and is to
 * be kept. With KR32_CHECK_VIEWS=1 in the environment every view is such a
 * copy (shared by a thread's views of one surface), so that code breaking
 * the contract shows.
 * The screen's view is a copy composed when the thread takes its first view
 * of it (further views of the screen on that thread share it); when the
 * thread releases its last one after a change, the pixels that differ are
 * written where they live, as single writes would. While a thread holds a
 * view of the screen it gets no view of a window, nor the other way round
 * (0): writes through one could not be seen through the other. */
KR32_PLATFORM_API BOOL LockSurfacePixels(HDC dc, SurfacePixels* pixels);
KR32_PLATFORM_API void UnlockSurfacePixels(HDC dc, BOOL changed);

/* Bulk access to a bitmap, row by row without padding, COLORREF values. */
KR32_PLATFORM_API BOOL GetBitmapDimensions(HBITMAP bitmap, int32_t* width, int32_t* height);
KR32_PLATFORM_API BOOL GetBitmapPixels(HBITMAP bitmap, COLORREF* out, size_t count);
KR32_PLATFORM_API BOOL SetBitmapPixels(HBITMAP bitmap, const COLORREF* in, size_t count);

/* A bitmap whose pixels are the caller's memory: row y of width x height
 * COLORREF values starts at pixels + y * stride (stride >= width, in
 * pixels; pixels aligned to 4 bytes). Nothing is copied; the memory must
 * outlive the bitmap, and every value in it must have a top byte of 0, as
 * the bitmap's own writes leave it. 0 for a bad size or null memory. */
KR32_PLATFORM_API HBITMAP CreateBitmapOverMemory(int32_t width, int32_t height, int32_t stride, uint32_t* pixels);

#ifdef __cplusplus
}
#endif

#endif
