/* kr32_surface_pixels.h - a surface's pixels as memory, as the pixel views
 * of kr32_platform.h hand them out (on Linux and, over DIB sections, on
 * Windows). */
#ifndef KR32_SURFACE_PIXELS_H
#define KR32_SURFACE_PIXELS_H

#include <stdint.h>

/* A surface's pixels: row y starts at base + y * stride. Only pixels inside
 * the clip rectangle [clip_left, clip_right) x [clip_top, clip_bottom) may be
 * read or written; when clip_is_rect is 0 the clip is not a rectangle and a
 * caller must use GetPixel/SetPixelV instead. */
typedef struct SurfacePixels {
    uint32_t* base;
    int32_t stride;
    int32_t width;
    int32_t height;
    int32_t clip_left;
    int32_t clip_top;
    int32_t clip_right;
    int32_t clip_bottom;
    int32_t clip_is_rect;
} SurfacePixels;

#endif
