// Pixels between platform surfaces and QImage, through the platform's own
// block copies so that a surface's clip (a window's region) is respected.
#pragma once

#include <QImage>

#include "kr32_platform.h"
#include "memory_surface.h"

namespace kr32app {

// A surface's pixel (0x00BBGGRR) as QImage's RGB32 (0xFFRRGGBB), and back:
// the places of red and blue swapped, the top byte set or cleared.
inline uint32_t surface_to_rgb32(uint32_t c) {
    return 0xFF000000u | (c & 0x0000FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}
inline uint32_t rgb32_to_surface(uint32_t c) { return (c & 0x0000FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// The width x height block of `dc` at (x, y); pixels that the surface does
// not show (outside it or its clip) come out black. A null image when
// memory is short.
QImage read_surface(HDC dc, int x, int y, int width, int height);

// The pixel digest (pixel_digest.h) of what read_surface(dc, 0, 0, width,
// height) gives, taken a row at a time with no copy of the picture; false
// when memory is short.
bool surface_digest(HDC dc, int width, int height, uint64_t& digest);

// Draws `image` onto `dc` with its top-left corner at (x, y); false when
// memory is short.
bool draw_on_surface(HDC dc, int x, int y, const QImage& image);

// `image` in `format`, converted a strip of rows at a time; a null image
// when memory is short. Qt hands a large conversion to its thread pool,
// which waits for ever when it cannot start a thread (as under a memory
// limit); a strip this small it converts on the calling thread.
QImage converted(const QImage& image, QImage::Format format);

}  // namespace kr32app
