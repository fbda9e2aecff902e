// What is drawn on a picture at run time: the rubber bands of a selection
// being made (inverted, so that drawing a band twice takes it away again)
// and the filled shapes that cutting leaves.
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

// A disc of `radius` around `centre` (its outline included), in `colour`.
void fill_disc(HDC dc, QPoint centre, int radius, COLORREF colour);
// The box [left, right) x [top, bottom), whichever corner comes first, in `colour`.
void fill_box(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// Inverts each pixel once, however often it is listed.
void invert_pixels(HDC dc, std::vector<QPoint> points);

}  // namespace kr32demo
