/*
 * Draws selection bands by inverting pixels and fills discs and boxes with a plain colour. The
 * outline functions only collect points and leave the drawing to invert_pixels, while the fills
 * give paint_rows a span for each row. Both write straight to the surface's memory when its clip
 * is a rectangle, and otherwise go pixel by pixel through the platform.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kr32demo {

namespace {

// Two pixels drawn, two left out.
bool dotted(int step) { return step % 4 < 2; }

}  // namespace

// Paints, row by row, the span [left(y), right(y)) of each row y in [top,
// bottom), only where the surface has pixels: the work follows the surface.
template <class Span>
void paint_rows(HDC dc, int top, int bottom, COLORREF colour, Span span) {
    SurfacePixels view;
    if (!LockSurfacePixels(dc, &view)) return;
    // With a rectangular clip the limits below are the clip's own, so direct writes need no test
    // for each pixel. Otherwise they are the surface's size.
    const bool direct = view.clip_is_rect;
    const int first = std::max(top, direct ? view.clip_top : 0);
    const int last = std::min(bottom, direct ? view.clip_bottom : view.height);
    for (int y = first; y < last; ++y) {
        auto [left, right] = span(y);
        left = std::max(left, direct ? view.clip_left : 0);
        right = std::min(right, direct ? view.clip_right : view.width);
        // A span wholly outside the limits ends up with left >= right and paints nothing.
        for (int x = left; x < right; ++x) {
            if (direct)
                view.base[static_cast<size_t>(y) * static_cast<size_t>(view.stride) + static_cast<size_t>(x)] =
                    colour & 0x00FFFFFF;
            else
                SetPixelV(dc, x, y, colour);  // a shaped surface: the platform keeps to its clip
        }
    }
    UnlockSurfacePixels(dc, direct);
}

void invert_pixels(HDC dc, std::vector<QPoint> points) {
    auto before = [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); };
    // Sorting brings equal points together, as std::unique needs. A point left in twice would be
    // inverted twice and so not change at all.
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    SurfacePixels view;
    if (LockSurfacePixels(dc, &view) && view.clip_is_rect) {
        for (const QPoint& p : points) {
            if (p.x() < view.clip_left || p.x() >= view.clip_right || p.y() < view.clip_top ||
                p.y() >= view.clip_bottom)
                continue;
            uint32_t& pixel =
                view.base[static_cast<size_t>(p.y()) * static_cast<size_t>(view.stride) + static_cast<size_t>(p.x())];
            // Inverting the 24 colour bits undoes itself: 0x00102030 becomes 0x00EFDFCF, and the
            // next pass brings it back.
            pixel = ~pixel & 0x00FFFFFF;
        }
        UnlockSurfacePixels(dc, 1);
        return;
    }
    UnlockSurfacePixels(dc, 0);
    for (const QPoint& p : points) {
        const COLORREF c = GetPixel(dc, p.x(), p.y());
        // CLR_INVALID marks a point that cannot be read, such as one outside the clip; it is
        // passed over.
        if (c != CLR_INVALID) SetPixelV(dc, p.x(), p.y(), ~c & 0x00FFFFFF);
    }
}

void invert_dotted_circle(HDC dc, QPoint centre, int radius) {
    if (radius < 0) return;
    std::vector<QPoint> points;
    // One octant by the midpoint rule, mirrored into the other seven.
    int x = radius, y = 0, error = 1 - radius;
    // Radius 2 takes two steps, (2, 0) and (2, 1), before y passes x. On the axes and diagonals
    // mirrored points coincide, so the list holds duplicates that invert_pixels must remove;
    // radius 0 comes down to the centre pixel.
    for (int step = 0; x >= y; ++step) {
        if (dotted(step)) {
            for (const QPoint& d : {QPoint(x, y), QPoint(y, x), QPoint(-y, x), QPoint(-x, y), QPoint(-x, -y),
                                    QPoint(-y, -x), QPoint(y, -x), QPoint(x, -y)})
                points.push_back(centre + d);
        }
        ++y;
        // A negative error means the midpoint lies inside the circle, so x can stay; otherwise it
        // moves one pixel inwards.
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
    invert_pixels(dc, std::move(points));
}

// Bresenham's line for all directions, with dy kept negative. From (0, 0) to (5, 2) it visits (0,
// 0), (1, 0), (2, 1), (3, 1) and (4, 2), and the dotting keeps the first two and the last. Equal
// ends draw nothing.
void invert_dotted_line(HDC dc, QPoint from, QPoint to) {
    std::vector<QPoint> points;
    const int dx = std::abs(to.x() - from.x()), dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1, sy = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = from;
    for (int step = 0; p != to; ++step) {
        if (dotted(step)) points.push_back(p);
        // Both tests use this one value, taken before either correction, so a single step can move
        // in x and y together.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.ry() += sy;
        }
    }
    invert_pixels(dc, std::move(points));
}

void fill_disc(HDC dc, QPoint centre, int radius, COLORREF colour) {
    if (radius < 0) return;
    paint_rows(dc, centre.y() - radius, centre.y() + radius + 1, colour, [&](int y) {
        const double dy = y - centre.y();
        // The rows stay within the radius, so the root is never of a negative number. With radius
        // 5, a row 3 away has half 4 and is 9 pixels wide.
        const int half = static_cast<int>(std::floor(std::sqrt(double(radius) * radius - dy * dy)));
        return std::pair{centre.x() - half, centre.x() + half + 1};
    });
}

void fill_box(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    paint_rows(dc, top, bottom, colour, [&](int) { return std::pair{left, right}; });
}

void draw_focus_rect(HDC dc, int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Without this an empty box would still get lines, since the loops below add both opposite
    // edges.
    if (right - left < 1 || bottom - top < 1) return;
    std::vector<QPoint> points;
    auto add = [&](int x, int y) {
        // The pattern follows surface coordinates, not the box's corner. Corners are added twice,
        // which invert_pixels evens out.
        if ((x + y) % 2 == 0) points.emplace_back(x, y);
    };
    for (int x = left; x < right; ++x) {
        add(x, top);
        add(x, bottom - 1);
    }
    for (int y = top; y < bottom; ++y) {
        add(left, y);
        add(right - 1, y);
    }
    invert_pixels(dc, std::move(points));
}

}  // namespace kr32demo
