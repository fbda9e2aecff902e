// KR2Stretch, KR2Zoom and KR2Magnify.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::Picture;

TEST(Scale, ZoomOneCopiesAndFactorsTruncate) {
    Picture src(9, 7), dest(20, 20);
    src.randomise(1);
    dest.fill(0x777777);
    KR2Zoom(dest.dc(), src.dc(), 9, 7, 1.0);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(dest.at(x, y), x < 9 && y < 7 ? src.at(x, y) : 0x777777u);
    // W = 10 at 0.19: 1.9 truncates to one column, the AND of the row.
    Picture row(10, 1), one(3, 1);
    uint32_t all = 0xFFFFFF;
    for (int32_t x = 0; x < 10; ++x) {
        const uint32_t c = 0xFFFFFF ^ (1u << x);
        row.put(x, 0, c);
        all &= c;
    }
    one.fill(0x777777);
    KR2Stretch(one.dc(), row.dc(), 10, 1, 0.19, 1.0);
    EXPECT_EQ(one.at(0, 0), all);
    EXPECT_EQ(one.at(1, 0), 0x777777u);
}

TEST(Scale, StretchDoublesInPlace) {
    Picture p(8, 6), original(8, 6);
    p.randomise(2);
    original.randomise(2);
    KR2Stretch(p.dc(), p.dc(), 4, 3, 2.0, 2.0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(p.at(x, y), original.at(x / 2, y / 2)) << x << "," << y;
}

TEST(Scale, EnlargingInPlaceMatchesTheCopiedBlock) {
    // In place and enlarging, the rows are made from the bottom up straight
    // from the surface; the reference copies the block aside first. Blocks
    // smaller than the surface, as large, and enlarged past it; every mode.
    const struct {
        int32_t w, h;
        double wf, hf;
    } cases[] = {{37, 23, 1.5, 1.5}, {20, 11, 2.3, 1.0}, {13, 9, 3.7, 2.9}, {37, 23, 1.0, 1.0},
                 {5, 23, 7.9, 1.01}, {36, 22, 1.02, 1.3}, {1, 1, 40.0, 30.0}, {37, 20, 1.0, 1.15}};
    for (int32_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
        for (auto c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.wf << " x " << c.hf << " mode " << mode);
            Picture fast(37, 23), slow(37, 23);
            fast.randomise(8);
            slow.randomise(8);
            SetStretchBltMode(fast.dc(), mode);
            SetStretchBltMode(slow.dc(), mode);
            KR2Stretch(fast.dc(), fast.dc(), c.w, c.h, c.wf, c.hf);
            kr32::test::on_reference_path([&] { KR2Stretch(slow.dc(), slow.dc(), c.w, c.h, c.wf, c.hf); });
            ASSERT_EQ(fast.pixels(), slow.pixels());
        }
    }
}

TEST(Scale, UnusableFactorsDrawNothing) {
    const double bad[] = {0.0, -1.0, 0.05, 1e9, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double f : bad) {
        Picture src(10, 10), dest(10, 10);
        src.randomise(3);
        dest.fill(0x777777);
        EXPECT_EQ(KR2Zoom(dest.dc(), src.dc(), 10, 10, f), 0);
        EXPECT_EQ(KR2Stretch(dest.dc(), src.dc(), 10, 10, 1.0, f), 0);
        for (uint32_t c : dest.pixels()) ASSERT_EQ(c, 0x777777u) << f;
    }
    EXPECT_EQ(KR2Zoom(0, 0, 5, 5, 2.0), 0);
}

TEST(Magnify, LensShowsTheSquareAroundThePointEnlarged) {
    Picture src(200, 200), dest(200, 200);
    src.randomise(4);
    dest.fill(0x777777);
    // Ray 50, Zoom 2: the lens shows the 50 x 50 square around (100, 80).
    KR2Magnify(dest.dc(), 100, 80, src.dc(), 1, 50, 2);
    EXPECT_EQ(dest.at(0, 0), src.at(75, 55));
    EXPECT_EQ(dest.at(1, 1), src.at(75, 55));
    EXPECT_EQ(dest.at(99, 99), src.at(124, 104));
    EXPECT_EQ(dest.at(100, 0), 0x777777u);
    // Zoom 1 over the point redraws the square unchanged.
    Picture p(120, 120), original(120, 120);
    p.randomise(5);
    original.randomise(5);
    KR2Magnify(p.dc(), 60, 60, p.dc(), 0, 30, 1);
    EXPECT_EQ(p.pixels(), original.pixels());
    // Mode 0 with zoom: the lens lies over the point.
    KR2Magnify(p.dc(), 60, 60, p.dc(), 0, 30, 3);
    EXPECT_EQ(p.at(60, 60), original.at(60, 60));
    EXPECT_NE(p.pixels(), original.pixels());
}

TEST(Magnify, OtherModesAndBadSizesDrawNothing) {
    const struct {
        int32_t mode, ray, zoom;
    } cases[] = {{2, 50, 5}, {-1, 50, 5}, {0, 0, 5}, {0, -3, 5}, {1, 50, 0}, {1, 50, -2}, {0, 30000, 30000}};
    for (auto c : cases) {
        Picture src(50, 50), dest(50, 50);
        src.randomise(6);
        dest.fill(0x777777);
        EXPECT_EQ(KR2Magnify(dest.dc(), 25, 25, src.dc(), c.mode, c.ray, c.zoom), 0);
        for (uint32_t px : dest.pixels()) ASSERT_EQ(px, 0x777777u) << c.mode << " " << c.ray << " " << c.zoom;
    }
}

TEST(Magnify, FastLensMatchesTheStretchedSquare) {
    // The fast lens makes only the window; the reference path stretches
    // the whole square through the platform and copies the window out.
    const struct {
        int32_t x, y, mode, ray, zoom;
    } cases[] = {{60, 40, 0, 10, 3}, {60, 40, 1, 10, 3}, {2, 3, 0, 8, 4}, {95, 75, 1, 12, 2}, {50, 50, 0, 20, 1},
                 {65536 + 30, 20, 0, 5, 7}, {30, 30, 0, 6, 6},
                 // In place the lens lies over its own source: mode 0 around the
                 // point (here cut by the edges), mode 1 at the origin over it.
                 {95, 75, 0, 12, 3}, {12, 10, 1, 10, 2}, {40, 30, 0, 25, 2}};
    for (auto c : cases) {
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " mode " << c.mode << " ray " << c.ray << " zoom "
                                            << c.zoom << (in_place ? " in place" : ""));
            Picture fast(100, 80), slow(100, 80), src(100, 80);
            fast.randomise(11);
            slow.randomise(11);
            src.randomise(12);
            KR2Magnify(fast.dc(), c.x, c.y, in_place ? fast.dc() : src.dc(), c.mode, c.ray, c.zoom);
            kr32::test::on_reference_path(
                [&] { KR2Magnify(slow.dc(), c.x, c.y, in_place ? slow.dc() : src.dc(), c.mode, c.ray, c.zoom); });
            ASSERT_EQ(fast.pixels(), slow.pixels());
        }
    }
}

TEST(Magnify, AHugeLensOverASmallSurfaceStaysCheap) {
    // Ray 30000 at zoom 1: a 60000 x 60000 lens, of which only the part over
    // the 40 x 30 destination is made.
    Picture p(40, 30), original(40, 30);
    p.randomise(13);
    original.randomise(13);
    EXPECT_EQ(KR2Magnify(p.dc(), 20, 15, p.dc(), 0, 30000, 1), 0);
    EXPECT_EQ(p.pixels(), original.pixels()) << "zoom 1 over the point redraws it unchanged";
}

TEST(Scale, FastPathsMatchTheReferenceWalk) {
    // Straight from the source or through the copy, in place or between
    // two surfaces, with the block inside the source or reaching past it.
    struct Case {
        int32_t w, h;
        double wf, hf;
    };
    for (const Case& c : {Case{31, 29, 1.5, 1.5}, Case{31, 29, 0.5, 1.0}, Case{31, 29, 0.37, 2.2}, Case{40, 35, 1.0, 0.3},
                          Case{20, 17, 2.0, 2.0}}) {
        for (bool in_place : {false, true}) {
            for (int32_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.wf << "," << c.hf << " mode " << mode
                                                << (in_place ? " in place" : ""));
                Picture fast(37, 33), slow(37, 33), src(31, 29);
                fast.randomise(11);
                slow.randomise(11);
                src.randomise(12);
                auto run = [&](Picture& p) {
                    SetStretchBltMode(p.dc(), mode);
                    const HDC s = in_place ? p.dc() : src.dc();
                    KR2Stretch(p.dc(), s, c.w, c.h, c.wf, c.hf);
                    KR2Zoom(p.dc(), s, c.h, c.w, c.hf);
                };
                run(fast);
                kr32::test::on_reference_path([&] { run(slow); });
                ASSERT_EQ(fast.pixels(), slow.pixels());
            }
        }
    }
}
