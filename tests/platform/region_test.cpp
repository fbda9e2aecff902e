// Regions: shapes, combinations and queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kr32_platform.h"

namespace {

// The region drawn as rows of '#' (inside) and '.' over [0, w) x [0, h).
std::vector<std::string> draw(HRGN r, int32_t w, int32_t h) {
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    // Each pixel is asked for separately through PtInRegion, so the picture doesn't depend on how
    // the region stores or lists its spans.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (PtInRegion(r, x, y)) rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

using Rows = std::vector<std::string>;

}  // namespace

TEST(Region, RectangleLeavesOutRightAndBottom) {
    HRGN r = CreateRectRgn(1, 1, 4, 3);
    EXPECT_EQ(draw(r, 5, 4), (Rows{".....", ".###.", ".###.", "....."}));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 3);
    DeleteObject(r);
}

TEST(Region, EllipseFitsTheBoxWithoutItsLastRowAndColumn) {
    // A 1 x 1 box without its last row and column has nothing left. The result is still a region
    // with a handle to delete, but its kind is NULLREGION.
    HRGN tiny = CreateEllipticRgn(0, 0, 1, 1);
    RECT box;
    EXPECT_EQ(GetRgnBox(tiny, &box), NULLREGION);
    HRGN e = CreateEllipticRgn(0, 0, 8, 6);
    EXPECT_EQ(draw(e, 8, 6), (Rows{".#####..", "#######.", "#######.", "#######.", ".#####..", "........"}));
    DeleteObject(tiny);
    DeleteObject(e);
}

TEST(Region, PolygonWindingFillsWhatAlternateLeavesOpen) {
    // A pentagram: its centre has winding number 2.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    // The centre's winding number of 2 is non-zero, so WINDING fills it, but even, so ALTERNATE
    // doesn't. The point (10, 3) lies in the top arm, which is wound once and filled either way.
    EXPECT_TRUE(PtInRegion(winding, 10, 10));
    EXPECT_FALSE(PtInRegion(alternate, 10, 10));
    EXPECT_TRUE(PtInRegion(alternate, 10, 3));
    DeleteObject(winding);
    DeleteObject(alternate);
    // A square polygon covers exactly the rectangle of the same corners.
    const POINT square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    // Corners lie on pixel edges and centres half a pixel in, so columns 1 to 3 and rows 1 and 2
    // are inside, and column 4 and row 3 are out.
    HRGN poly = CreatePolygonRgn(square, 4, WINDING);
    HRGN rect = CreateRectRgn(1, 1, 4, 3);
    EXPECT_TRUE(EqualRgn(poly, rect));
    DeleteObject(poly);
    DeleteObject(rect);
    EXPECT_EQ(CreatePolygonRgn(square, 2, WINDING), 0u);
}

// Every pixel of random polygons against its centre's crossing count: the
// edges that cross the centre's row (min_y <= y + 0.5 < max_y) at or left
// of the centre, counted with their direction (WINDING) or not (ALTERNATE).
TEST(Region, PolygonsHoldThePixelsWhoseCentresAreInside) {
    // The fixed seed gives the same polygons on every run, so a failure named by its polygon
    // number can be repeated.
    std::mt19937 rng(11);
    for (int k = 0; k < 300; ++k) {
        // Every fourth polygon has 3 to 82 points, the others 3 to 11, in a box 2 to 41 wide.
        // Small boxes with many points bring repeated corners, horizontal edges and edges lying on
        // each other.
        const int n = 3 + static_cast<int>(rng() % (k % 4 ? 9 : 80)), size = 2 + static_cast<int>(rng() % 40);
        std::vector<POINT> points;
        for (int i = 0; i < n; ++i)
            points.push_back({static_cast<int32_t>(rng() % size) - 3, static_cast<int32_t>(rng() % size) - 3});
        for (int32_t mode : {ALTERNATE, WINDING}) {
            HRGN region = CreatePolygonRgn(points.data(), n, mode);
            ASSERT_NE(region, 0u);
            // Corners run from -3 to size - 4, so this range also checks a margin of pixels
            // outside on every side.
            for (int32_t y = -5; y < size; ++y)
                for (int32_t x = -5; x < size; ++x) {
                    const double cx = x + 0.5, cy = y + 0.5;
                    int count = 0;
                    for (int i = 0; i < n; ++i) {
                        const double x0 = points[i].x, y0 = points[i].y;
                        const double x1 = points[(i + 1) % n].x, y1 = points[(i + 1) % n].y;
                        // Skipping horizontal edges also keeps the division below from having a
                        // zero divisor. Corners have whole coordinates and centres end in .5, so
                        // no centre row passes through a corner and none is counted twice.
                        if (y0 == y1 || cy < std::min(y0, y1) || cy >= std::max(y0, y1)) continue;
                        // An edge from (0, 0) to (4, 4) meets row 1 at x = 1.5, exactly the centre
                        // of pixel 1. Because of the <=, that pixel counts as right of the edge: a
                        // centre on a left edge is inside, one on a right edge outside.
                        if (x0 + (cy - y0) * (x1 - x0) / (y1 - y0) <= cx) count += mode == WINDING ? (y1 > y0 ? 1 : -1) : 1;
                    }
                    const bool inside = mode == WINDING ? count != 0 : (count & 1) != 0;
                    ASSERT_EQ(PtInRegion(region, x, y) != 0, inside) << "polygon " << k << " at " << x << "," << y;
                }
            DeleteObject(region);
        }
    }
}

TEST(Region, APolygonTooLargeToMakeIsRefused) {
    // A million points in a 1000 x 1000 box cross about 3 x 10^8 rows of
    // pixels in all.
    std::mt19937 rng(5);
    std::vector<POINT> points(1'000'000);
    for (POINT& p : points) p = {static_cast<int32_t>(rng() % 1000), static_cast<int32_t>(rng() % 1000)};
    EXPECT_EQ(CreatePolygonRgn(points.data(), static_cast<int32_t>(points.size()), WINDING), 0u);
    // A comb of 20,000 teeth, 400 rows deep, is made.
    std::vector<POINT> comb;
    // Each tooth is two steep edges, so about 20,000 edges cross 400 rows each: 8 million
    // crossings, far below the refused polygon's 3 x 10^8.
    for (int32_t i = 0; i < 10'000; ++i) comb.push_back({2 * i, 0}), comb.push_back({2 * i + 1, 400});
    // These two points close the comb along y = -1, which makes row -1 one solid span above the
    // teeth.
    comb.push_back({20'000, -1});
    comb.push_back({0, -1});
    HRGN made = CreatePolygonRgn(comb.data(), static_cast<int32_t>(comb.size()), ALTERNATE);
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(PtInRegion(made, 100, -1));
    EXPECT_FALSE(PtInRegion(made, 100, 401));
    DeleteObject(made);
}

TEST(Region, CombineEachModeReturnsTheResultsKind) {
    struct Case {
        int32_t mode;
        int32_t kind;
        Rows picture;
    };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {"......", "......", "..##..", "..##..", "......"}},
        {RGN_OR, COMPLEXREGION, {"####..", "####..", "######", "######", "..####"}},
        {RGN_XOR, COMPLEXREGION, {"####..", "####..", "##..##", "##..##", "..####"}},
        {RGN_DIFF, COMPLEXREGION, {"####..", "####..", "##....", "##....", "......"}},
        {RGN_COPY, SIMPLEREGION, {"####..", "####..", "####..", "####..", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 5), dest = CreateRectRgn(0, 0, 0, 0);
        // The result replaces what an existing region holds, which is why dest is made first, as
        // an empty one.
        EXPECT_EQ(CombineRgn(dest, a, b, c.mode), c.kind);
        EXPECT_EQ(draw(dest, 6, 5), c.picture);
        // In place on the first operand gives the same region.
        EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
        EXPECT_TRUE(EqualRgn(a, dest));
        // And on the second.
        HRGN a2 = CreateRectRgn(0, 0, 4, 4);
        // The call before left its result in a, so a2 supplies a fresh first operand. Order
        // matters for RGN_DIFF, which takes the second operand from the first.
        EXPECT_EQ(CombineRgn(b, a2, b, c.mode), c.kind);
        EXPECT_TRUE(EqualRgn(b, dest));
        for (HRGN r : {a, b, dest, a2}) DeleteObject(r);
    }
}

TEST(Region, CarvingRunsOneByOne) {
    HRGN r = CreateRectRgn(0, 0, 5, 3);
    HRGN hole = CreateRectRgn(1, 1, 3, 2);
    EXPECT_EQ(CombineRgn(r, r, hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(draw(r, 5, 3), (Rows{"#####", "#..##", "#####"}));
    DeleteObject(hole);
    // Removing the rest of the middle row leaves two separate bands.
    HRGN rest = CreateRectRgn(0, 1, 5, 2);
    // Rows 0 and 2 remain, each a full rectangle, but two rectangles together still make a
    // COMPLEXREGION. The box spans the gap between them.
    EXPECT_EQ(CombineRgn(r, r, rest, RGN_DIFF), COMPLEXREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box.bottom, 3);
    HRGN empty = CreateRectRgn(0, 0, 5, 3);
    // This rectangle covers all that is left of r. An empty result is reported as NULLREGION,
    // which is a success and not RGN_ERROR.
    EXPECT_EQ(CombineRgn(r, r, empty, RGN_DIFF), NULLREGION);
    for (HRGN x : {r, rest, empty}) DeleteObject(x);
}

TEST(Region, BadHandlesAndHugeRectangles) {
    HRGN r = CreateRectRgn(0, 0, 2, 2);
    EXPECT_EQ(CombineRgn(r, r, 0xDEADBEEF, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(r, r, r, 42), RGN_ERROR);
    EXPECT_EQ(CombineRgn(0, r, r, RGN_OR), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(0, 0, 0));
    EXPECT_FALSE(EqualRgn(r, 0));
    RECT box;
    EXPECT_EQ(GetRgnBox(0, &box), RGN_ERROR);
    DeleteObject(r);
    EXPECT_EQ(DeleteObject(r), 0);
    // The sides are 2^32 - 1 long, more than an int32_t can hold, so a width computed as right
    // minus left in 32 bits would overflow.
    HRGN huge = CreateRectRgn(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    ASSERT_NE(huge, 0u);
    EXPECT_TRUE(PtInRegion(huge, 70000, -70000));
    DeleteObject(huge);
}

TEST(Region, FromRectsIsTheirUnion) {
    // The first two rectangles overlap at pixel (2, 1), the third has no width and adds nothing,
    // and the fourth stands apart.
    const RECT rects[] = {{0, 0, 3, 2}, {2, 1, 5, 3}, {4, 0, 4, 9}, {6, 2, 7, 3}};
    HRGN made = CreateRegionFromRects(rects, 4);
    HRGN expect = CreateRectRgn(0, 0, 3, 2);
    for (int i = 1; i < 4; ++i) {
        HRGN part = CreateRectRgn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
        CombineRgn(expect, expect, part, RGN_OR);
        DeleteObject(part);
    }
    EXPECT_TRUE(EqualRgn(made, expect));
    EXPECT_EQ(draw(made, 7, 3), (Rows{"###....", "#####..", "..###.#"}));
    // A null pointer is accepted when the count is 0 and gives an empty region. With a count of 3
    // it is refused.
    HRGN none = CreateRegionFromRects(nullptr, 0);
    RECT box;
    EXPECT_EQ(GetRgnBox(none, &box), NULLREGION);
    EXPECT_EQ(CreateRegionFromRects(nullptr, 3), 0u);
    for (HRGN r : {made, expect, none}) DeleteObject(r);
}

TEST(Region, RectsListTheSpansOfEveryRowInOrder) {
    // One path draws both outlines: it goes around the outside, crosses to (2, 1), goes around the
    // hole and returns. The crossing is walked twice, so its two counts cancel under ALTERNATE and
    // leave no seam.
    const POINT ring[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}, {2, 1}, {2, 3}, {4, 3}, {4, 1}, {2, 1}};
    HRGN frame = CreatePolygonRgn(ring, 10, ALTERNATE);  // a 6 x 4 frame around a 2 x 2 hole
    ASSERT_EQ(draw(frame, 6, 4), (Rows{"######", "##..##", "##..##", "######"}));
    // With no buffer the call just counts: one span in each of rows 0 and 3, two in each of rows 1
    // and 2. Equal rows are not merged into taller rectangles.
    ASSERT_EQ(GetRegionRects(frame, nullptr, 0), 6);
    std::vector<RECT> rects(6);
    // The return value is the full count even when fewer fit, so a caller can tell that its buffer
    // was too short.
    EXPECT_EQ(GetRegionRects(frame, rects.data(), 2), 6) << "a short buffer gets the first ones";
    EXPECT_EQ(GetRegionRects(frame, rects.data(), 6), 6);
    const RECT expect[] = {{0, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}, {0, 2, 2, 3}, {4, 2, 6, 3}, {0, 3, 6, 4}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rects[i].left, expect[i].left) << i;
        EXPECT_EQ(rects[i].top, expect[i].top) << i;
        EXPECT_EQ(rects[i].right, expect[i].right) << i;
        EXPECT_EQ(rects[i].bottom, expect[i].bottom) << i;
    }
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetRegionRects(empty, rects.data(), 6), 0);
    // A bad handle gives -1, since 0 already means an empty region.
    EXPECT_EQ(GetRegionRects(0, rects.data(), 6), -1);
    DeleteObject(frame);
    DeleteObject(empty);
}
