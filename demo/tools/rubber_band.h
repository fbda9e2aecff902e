// The rubber bands drawn on a picture while a selection is made: inverted,
// so that drawing the same band twice takes it away again.
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

#include "kr32_platform.h"

namespace kr32demo {

// A dotted circle outline of `radius` around `centre`, inverted.
void invert_dotted_circle(HDC dc, QPoint centre, int radius);
// A dotted line from `from` to `to` (the end point itself left out), inverted.
void invert_dotted_line(HDC dc, QPoint from, QPoint to);
// A focus rectangle: every other pixel of the box's outline, inverted. The
// box covers [left, right) x [top, bottom) whichever corner comes first.
void draw_focus_rect(HDC dc, int left, int top, int right, int bottom);

// Inverts each pixel once, however often it is listed.
void invert_pixels(HDC dc, std::vector<QPoint> points);

}  // namespace kr32demo
