// Pixels between platform surfaces and QImage, through the platform's own
// block copies so that a surface's clip (a window's region) is respected.
#pragma once

#include <QImage>

#include "kr32_platform.h"

namespace kr32demo {

// The width x height block of `dc` at (x, y); pixels that the surface does
// not show (outside it or its clip) come out black.
QImage read_surface(HDC dc, int x, int y, int width, int height);

// Draws `image` onto `dc` with its top-left corner at (x, y).
void draw_on_surface(HDC dc, int x, int y, const QImage& image);

}  // namespace kr32demo
