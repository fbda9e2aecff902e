// KR2Flip, KR2RotBmp and KR2RotFrame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "korel32.h"
#include "support/effects.h"
#include "trig.h"

using kr32::test::Picture;
using kr32::test::with;

namespace {

// Columns a, b, c at x = 10, 11, 12 (rows 0..1), everything else grey.
void three_columns(Picture& p) {
    p.fill(0x777777);
    for (int32_t y = 0; y < 2; ++y) p.put(10, y, 0xA), p.put(11, y, 0xB), p.put(12, y, 0xC);
}

// The turn as stated, written out here apart from the library's walk.
void turned(int32_t angle, int32_t cx, int32_t cy, int32_t i, int32_t j, int32_t& x, int32_t& y) {
    // The constant is slightly less than pi, so 360 degrees has a sine of about -6.5e-15 instead
    // of 0. With centre (10, 10), pixel (5, 0) gets x = 5 - 6.5e-14, which truncates to 4. A more
    // exact constant would change the expected pictures.
    const double theta = angle * 3.14159265358979 / 180;
    const kr32::SinCos t = kr32::sin_cos(theta);  // correctly rounded, proved apart
    const double s = t.sin, c = t.cos;
    const volatile double di = i - cx, dj = j - cy;  // volatile: no fused multiply-add here either
    const volatile double a = di * c, b = dj * s, e = di * s, f = dj * c;
    // The cast cuts toward zero and does not round down, so a coordinate of -0.4 lands on 0 and
    // not on -1.
    x = static_cast<int32_t>(a - b + cx);
    y = static_cast<int32_t>(e + f + cy);
}

}  // namespace

TEST(Flip, InPlaceMirrorsLandOneBeyondTheEdge) {
    Picture p(20, 4);
    three_columns(p);
    // Mode 1 sends column x to 23 - x: 10 to 13, 11 to 12 and 12 to 11. The image covers two of
    // its own source columns, so the source has to be read before it is overwritten; otherwise
    // column 12 would read the C just written to 11.
    KR2Flip(p.dc(), 10, 0, p.dc(), 3, 2, 1, 1);
    EXPECT_EQ(p.at(10, 0), 0xAu) << "column L keeps its content";
    EXPECT_EQ(p.at(11, 0), 0xCu);
    EXPECT_EQ(p.at(12, 1), 0xBu);
    EXPECT_EQ(p.at(13, 0), 0xAu);
    three_columns(p);
    // Mode 4 sends x to 20 - x, so column 10 maps onto itself and the image extends left to column
    // 8.
    KR2Flip(p.dc(), 10, 0, p.dc(), 3, 2, 4, 1);
    EXPECT_EQ(p.at(10, 0), 0xAu);
    EXPECT_EQ(p.at(9, 0), 0xBu);
    EXPECT_EQ(p.at(8, 1), 0xCu);
    three_columns(p);
    // Mode 3 sends x to 26 - x, so the image fills columns 14 to 16.
    KR2Flip(p.dc(), 10, 0, p.dc(), 3, 2, 3, 1);
    EXPECT_EQ(p.at(13, 0), 0x777777u) << "one column between the rectangle and its image";
    EXPECT_EQ(p.at(14, 0), 0xCu);
    EXPECT_EQ(p.at(16, 0), 0xAu);
}

TEST(Flip, VerticalModes) {
    Picture p(4, 12);
    p.fill(0x777777);
    p.put(1, 4, 0x1), p.put(1, 5, 0x2), p.put(1, 6, 0x3);
    Picture q(4, 12);
    // q is copied before the first flip because mode 2 overwrites rows 5 and 6 of p, which the
    // other modes need as their source.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 4; ++x) q.put(x, y, p.at(x, y));
    // Mode 2 sends row y to 11 - y, so row 5 receives the 3 from row 6 and row 7 the 1 from row 4.
    KR2Flip(p.dc(), 1, 4, p.dc(), 1, 3, 2, 1);
    EXPECT_EQ(p.at(1, 4), 0x1u);
    EXPECT_EQ(p.at(1, 5), 0x3u);
    EXPECT_EQ(p.at(1, 7), 0x1u);
    KR2Flip(q.dc(), 1, 4, q.dc(), 1, 3, 6, 1);
    EXPECT_EQ(q.at(1, 4), 0x1u);
    EXPECT_EQ(q.at(1, 3), 0x2u);
    EXPECT_EQ(q.at(1, 2), 0x3u);
    // Mode 6 sent y to 8 - y and left rows 4 to 6 as they were, so q still serves as the source.
    // Mode 5 sends y to 14 - y, which fills rows 8 to 10 and leaves row 7 as the gap.
    KR2Flip(q.dc(), 1, 4, q.dc(), 1, 3, 5, 1);
    EXPECT_EQ(q.at(1, 10), 0x1u);
    EXPECT_EQ(q.at(1, 7), 0x777777u);
}

TEST(Flip, TransparentBackgroundAndUnknownModes) {
    Picture p(20, 4);
    three_columns(p);
    p.put(1, 1, 0xB);  // the destination's pixel (1, 1): column b is background
    KR2Flip(p.dc(), 10, 0, p.dc(), 3, 2, 3, 2);
    EXPECT_EQ(p.at(14, 0), 0xCu);
    EXPECT_EQ(p.at(15, 0), 0x777777u) << "b left out";
    EXPECT_EQ(p.at(16, 0), 0xAu);
    // The first two pairs have a mode outside 1..6 and the last two a fill other than 1 or 2; one
    // bad value is enough to draw nothing.
    for (auto [num, fill] : {std::pair{7, 1}, {0, 1}, {1, 3}, {1, 0}}) {
        Picture q(20, 4);
        three_columns(q);
        const auto before = q.pixels();
        KR2Flip(q.dc(), 10, 0, q.dc(), 3, 2, num, fill);
        EXPECT_EQ(q.pixels(), before) << num << "," << fill;
    }
    Picture bg(6, 6);
    bg.fill(0x123456);
    const auto before = bg.pixels();
    KR2Flip(bg.dc(), 0, 0, bg.dc(), 3, 3, 3, 2);
    EXPECT_EQ(bg.pixels(), before) << "every copy pixel is the background";
}

TEST(Flip, FrameRulesAndFastPaths) {
    std::vector<kr32::test::NamedEffect> effects;
    for (int32_t num = 1; num <= 6; ++num)
        for (int32_t fill : {1, 2})
            effects.push_back({"flip " + std::to_string(num) + "/" + std::to_string(fill), with(KR2Flip, num, fill)});
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}

TEST(RotBmp, AngleZeroRedrawsAndRepeatsTheLastColumn) {
    Picture p(12, 8), original(12, 8);
    p.randomise(1);
    original.randomise(1);
    // Each source pixel is drawn at x and again at x + 1. The next column covers the second copy,
    // except after the last column, 6, whose copy stays at 7. In place this needs the source kept
    // apart, since column 2 spills into column 3 before that is read.
    KR2RotBmp(p.dc(), 2, 1, 12, 8, p.dc(), 5, 4, 0, 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            uint32_t expect = original.at(x, y);
            if (y >= 1 && y < 5 && x == 7) expect = original.at(6, y);
            EXPECT_EQ(p.at(x, y), expect) << x << "," << y;
        }
}

TEST(RotBmp, KeyFromTheCopysPixelOneOneAndUnknownModes) {
    // The rectangle at (2, 2) is white but for one red pixel; its copy's
    // pixel (1, 1) is white, so only the red pixel is drawn (twice).
    Picture src(10, 10), dest(10, 10);
    src.fill(0x00FFFFFF);
    src.put(4, 4, 0x0000FF);
    dest.fill(0x010203);
    KR2RotBmp(dest.dc(), 2, 2, 10, 10, src.dc(), 6, 6, 0, 2);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // The second red pixel at x = 5 survives because the source's own pixel there is
            // white, the key, and is not drawn over it.
            const bool drawn = y == 4 && (x == 4 || x == 5);
            EXPECT_EQ(dest.at(x, y), drawn ? 0x0000FFu : 0x010203u) << x << "," << y;
        }
    const auto before = dest.pixels();
    KR2RotBmp(dest.dc(), 2, 2, 10, 10, src.dc(), 6, 6, 30, 3);
    EXPECT_EQ(dest.pixels(), before) << "mode 3 draws nothing";
}

TEST(RotBmp, MatchesTheStatedTurnAt360AndOtherAngles) {
    // Angle 360 is not angle 0: the sine residue moves many pixels by one.
    for (int32_t angle : {360, 90, 180, 270, 30, -45}) {
        SCOPED_TRACE(angle);
        Picture src(24, 20), dest(40, 40), expect(40, 40);
        src.randomise(uint32_t(angle + 1000));
        // The 30 x 31 limits are smaller than the 40 x 40 destination, so pixels drawn past them
        // show up in the comparison.
        const int32_t w = 18, h = 14, l = 3, t = 4, dw = 30, dh = 31;
        KR2RotBmp(dest.dc(), l, t, dw, dh, src.dc(), w, h, angle, 1);
        for (int32_t i = 0; i < w; ++i)
            for (int32_t j = 0; j < h; ++j) {
                int32_t x, y;
                // The turn centre is (w / 2 + 1, h / 2 + 1) = (10, 8), one beyond the halves.
                turned(angle, w / 2 + 1, h / 2 + 1, i, j, x, y);
                const uint32_t c = src.at(l + i, t + j);
                // Both limits are inclusive: column 30 and row 31 may still be drawn. Several
                // source pixels can land on one spot and the last one wins, so the order of i, j
                // and dx is part of the expected result.
                for (int32_t dx : {0, 1})
                    if (l + x + dx >= 0 && l + x + dx <= dw && t + y >= 0 && t + y <= dh) expect.put(l + x + dx, t + y, c);
            }
        EXPECT_EQ(dest.pixels(), expect.pixels());
    }
    Picture a(30, 30), b(30, 30);
    a.randomise(5);
    KR2RotBmp(b.dc(), 0, 0, 30, 30, a.dc(), 30, 30, 0, 1);
    Picture c(30, 30);
    KR2RotBmp(c.dc(), 0, 0, 30, 30, a.dc(), 30, 30, 360, 1);
    EXPECT_NE(b.pixels(), c.pixels());
}

TEST(RotFrame, AngleZeroCopiesToTheOriginAndRepeatsTheLastColumn) {
    Picture src(6, 5), dest(12, 12);
    src.randomise(3);
    dest.fill(0x777777);
    // At angle 0 pixel (0, 0) turns onto itself, so the least position is 0 in both directions and
    // nothing is shifted.
    KR2RotFrame(dest.dc(), 10, src.dc(), 6, 5, 0);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(dest.at(x, y), src.at(x, y));
        EXPECT_EQ(dest.at(6, y), src.at(5, y));
        EXPECT_EQ(dest.at(7, y), 0x777777u);
    }
}

TEST(RotFrame, MinimaStartAtTheCentre) {
    // 100 x 400 in a 412 square at 180 degrees: minX stays 207, so the
    // picture starts 108 columns from the left.
    Picture src(100, 400), dest(412, 412);
    src.fill(0x00FF00);
    dest.fill(0x777777);
    // The centre is 207, so column i turns to 414 - i, which gives 315 to 414 for the 100 columns.
    // None is below 207, hence the start at 315 - 207 = 108. The loop below stops before column
    // 107, since truncation may pull a pixel one column to the left.
    KR2RotFrame(dest.dc(), 412, src.dc(), 100, 400, 180);
    for (int32_t x = 0; x < 107; ++x) EXPECT_EQ(dest.at(x, 200), 0x777777u) << x;
    EXPECT_EQ(dest.at(110, 200), 0x00FF00u);
}

TEST(RotFrame, MatchesTheStatedWalkWithItsMinimaOverEveryPixel) {
    // The shift to the origin is the least turned position over the whole
    // picture (starting from the centre); written out here pixel by pixel.
    for (int32_t angle : {0, 30, 90, 135, 180, 250, -77, 360}) {
        SCOPED_TRACE(angle);
        const int32_t m = 30, w = 21, h = 13;
        Picture src(25, 16), dest(40, 40), expect(40, 40);
        src.randomise(uint32_t(angle + 300));
        dest.fill(0x777777);
        expect.fill(0x777777);
        KR2RotFrame(dest.dc(), m, src.dc(), w, h, angle);
        // The minima start at the centre, 16, and not at the first turned pixel. At 180 degrees
        // the 13 rows turn to about 20 to 32, so min_y stays 16 and the picture begins some 4 rows
        // down.
        int32_t min_x = m / 2 + 1, min_y = m / 2 + 1, x, y;
        for (int32_t i = 0; i < w; ++i)
            for (int32_t j = 0; j < h; ++j) {
                turned(angle, m / 2 + 1, m / 2 + 1, i, j, x, y);
                min_x = std::min(min_x, x), min_y = std::min(min_y, y);
            }
        // A second pass is needed because the shift is known only after every pixel has been
        // turned; the draw order again decides which pixel stays on top.
        for (int32_t i = 0; i < w; ++i)
            for (int32_t j = 0; j < h; ++j) {
                turned(angle, m / 2 + 1, m / 2 + 1, i, j, x, y);
                expect.put(x - min_x, y - min_y, src.at(i, j));
                expect.put(x + 1 - min_x, y - min_y, src.at(i, j));
            }
        EXPECT_EQ(dest.pixels(), expect.pixels());
    }
}

TEST(Rotation, FastPathMatchesTheReferenceWalk) {
    const struct {
        int32_t w, h;
        std::vector<int32_t> angles;
        // A plain function pointer, so the lambdas in the table can capture nothing and get both
        // surfaces and the angle as arguments.
        void (*run)(HDC dest, HDC src, int32_t angle);
    } cases[] = {
        {41, 37, {0, 17, 90, 135, 360, -200},
         [](HDC d, HDC s, int32_t angle) {
             // The three calls draw on the same surface, and in place each also reads what the one
             // before left there, so an early difference can spread into the final picture.
             KR2RotBmp(d, 3, 2, 35, 33, s, 30, 25, angle, 1);
             KR2RotBmp(d, 1, 5, 40, 36, s, 20, 21, angle + 3, 2);
             KR2RotFrame(d, 38, s, 25, 20, angle);
         }},
        // Many bands of rows, y rising and falling down the columns, and at
        // 90 degrees whole columns landing on one row (runs longer than the
        // walk works out at once).
        {300, 290, {30, 150, 90, 271},
         [](HDC d, HDC s, int32_t angle) {
             KR2RotBmp(d, 5, 4, 290, 280, s, 280, 270, angle, 1);
             KR2RotBmp(d, 0, 0, 300, 290, s, 300, 290, angle + 1, 2);
             KR2RotFrame(d, 300, s, 280, 270, angle);
         }},
        // Rows 2 KiB apart: each band drawn in rows of its own, then put back.
        {512, 60, {30, 200},
         [](HDC d, HDC s, int32_t angle) {
             KR2RotBmp(d, 3, 2, 500, 50, s, 480, 55, angle, 1);
             KR2RotBmp(d, 7, 0, 511, 59, s, 400, 60, angle + 1, 2);
             KR2RotFrame(d, 512, s, 500, 50, angle);
         }},
    };
    for (const auto& c : cases) {
        for (int32_t angle : c.angles) {
            for (bool in_place : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << angle << (in_place ? " in place" : ""));
                Picture fast(c.w, c.h), slow(c.w, c.h), src(c.w, c.h);
                // Both destinations start from the same seed, so a difference afterwards can only
                // come from the drawing.
                fast.randomise(uint32_t(angle + 7));
                slow.randomise(uint32_t(angle + 7));
                src.randomise(99);
                c.run(fast.dc(), in_place ? fast.dc() : src.dc(), angle);
                kr32::test::on_reference_path([&] { c.run(slow.dc(), in_place ? slow.dc() : src.dc(), angle); });
                ASSERT_EQ(fast.pixels(), slow.pixels());
            }
        }
    }
    // Without device contexts both functions must return 0, even though the sizes and the angle
    // are usable.
    EXPECT_EQ(KR2RotBmp(0, 0, 0, 0, 0, 0, 5, 5, 10, 1), 0);
    EXPECT_EQ(KR2RotFrame(0, 10, 0, 5, 5, 10), 0);
}
