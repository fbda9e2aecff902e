// KR2TileBmp, KR2Texture, KR2Blend and KR2Mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::Picture;

TEST(Tile, BitmapRepeatedFromTheOriginInWholeTiles) {
    Picture bmp(100, 40), dest(320, 130);
    bmp.randomise(1);
    dest.fill(0x777777);
    KR2TileBmp(dest.dc(), 250, 100, bmp.dc(), 100, 40);
    for (int32_t y = 0; y < 130; y += 3)
        for (int32_t x = 0; x < 320; x += 7) {
            const bool covered = x < 300 && y < 120;  // 3 x 3 tiles reach past 250 x 100
            EXPECT_EQ(dest.at(x, y), covered ? bmp.at(x % 100, y % 40) : 0x777777u) << x << "," << y;
        }
    Picture big(60, 60), small(20, 10);
    big.randomise(2);
    small.fill(0x777777);
    KR2TileBmp(small.dc(), 20, 10, big.dc(), 60, 60);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(small.at(x, y), big.at(x, y));
}

TEST(Tile, TextureAndsTheBitmapIn) {
    Picture white(7, 5), black(7, 5), dest(30, 20), original(30, 20);
    white.fill(0xFFFFFF);
    dest.randomise(3);
    original.randomise(3);
    KR2Texture(dest.dc(), 30, 20, white.dc(), 7, 5);
    EXPECT_EQ(dest.pixels(), original.pixels());
    KR2Texture(dest.dc(), 30, 20, black.dc(), 7, 5);
    for (uint32_t c : dest.pixels()) EXPECT_EQ(c, 0u);
}

TEST(Tile, ShortcutMatchesTheBlockCopies) {
    // The result is computed directly; the reference path makes every block
    // copy. Bitmaps of exactly the tile size, and bitmaps larger than the
    // tile steps, wider or taller than the destination.
    struct Case {
        int32_t bmp_w, bmp_h, step_w, step_h, dest_w, dest_h;
    } cases[] = {{13, 7, 13, 7, 45, 30}, {1, 1, 1, 1, 45, 30}, {40, 3, 40, 3, 45, 30}, {64, 64, 64, 64, 45, 30},
                 {13, 50, 13, 7, 45, 60}, {90, 9, 11, 4, 80, 30}};
    for (bool texture : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.bmp_w << "x" << c.bmp_h << " by " << c.step_w << "x" << c.step_h
                                            << (texture ? " texture" : ""));
            Picture bmp(c.bmp_w, c.bmp_h), fast(50, 33), slow(50, 33);
            bmp.randomise(uint32_t(c.bmp_w * c.bmp_h));
            fast.randomise(8);
            slow.randomise(8);
            auto run = [&](Picture& p) {
                if (texture) KR2Texture(p.dc(), c.dest_w, c.dest_h, bmp.dc(), c.step_w, c.step_h);
                else KR2TileBmp(p.dc(), c.dest_w, c.dest_h, bmp.dc(), c.step_w, c.step_h);
            };
            run(fast);
            kr32::test::on_reference_path([&] { run(slow); });
            ASSERT_EQ(fast.pixels(), slow.pixels());
        }
    }
}

TEST(Tile, InPlaceMatchesTheBlockCopies) {
    // The bitmap is the destination: each tile reads what the tiles before
    // it left. Steps of one to four tiles and many, blocks smaller and larger
    // than the surface, on a 40 x 30 surface.
    std::mt19937 rng(5);
    for (int k = 0; k < 400; ++k) {
        const bool texture = k % 2 == 0;
        // Every fourth: blocks past the surface, as a whole picture tiled
        // with its own corner is.
        const int32_t dw = k % 4 == 0 ? 40 + int32_t(rng() % 10) : int32_t(rng() % 50);
        const int32_t dh = k % 4 == 0 ? 30 + int32_t(rng() % 10) : int32_t(rng() % 40);
        const int32_t bw = k % 5 == 0 ? std::max(1, dw / int32_t(1 + rng() % 3)) : int32_t(1 + rng() % 12);
        const int32_t bh = k % 7 == 0 ? std::max(1, dh / int32_t(1 + rng() % 3)) : int32_t(1 + rng() % 12);
        SCOPED_TRACE(testing::Message() << (texture ? "texture " : "tile ") << dw << "x" << dh << " by " << bw << "x" << bh);
        Picture fast(40, 30), slow(40, 30);
        fast.randomise(uint32_t(k));
        slow.randomise(uint32_t(k));
        auto run = [&](Picture& p) {
            if (texture) KR2Texture(p.dc(), dw, dh, p.dc(), bw, bh);
            else KR2TileBmp(p.dc(), dw, dh, p.dc(), bw, bh);
        };
        run(fast);
        kr32::test::on_reference_path([&] { run(slow); });
        ASSERT_EQ(fast.pixels(), slow.pixels());
    }
}

TEST(Tile, ZeroOrNegativeStepsAndBadHandles) {
    Picture bmp(5, 5), dest(20, 20);
    bmp.randomise(4);
    dest.fill(0x777777);
    EXPECT_EQ(KR2TileBmp(dest.dc(), 20, 20, bmp.dc(), 0, 5), 0);
    EXPECT_EQ(KR2Texture(dest.dc(), 20, 20, bmp.dc(), 5, 0), 0);
    for (uint32_t c : dest.pixels()) EXPECT_EQ(c, 0x777777u);
    // A negative step larger than the area: one tile at the origin.
    KR2TileBmp(dest.dc(), 20, 20, bmp.dc(), -30, -30);
    EXPECT_EQ(dest.at(2, 3), bmp.at(2, 3));
    EXPECT_EQ(dest.at(6, 6), 0x777777u);
    EXPECT_EQ(KR2TileBmp(0, 20, 20, 0, 5, 5), 0);
}

TEST(Blend, MixesByPercentLeavingOutTheBackground) {
    Picture bmp(4, 3), dest(10, 10);
    bmp.fill(0x00FF00);  // pixel (1, 1) green: the background
    bmp.put(0, 0, RGB(255, 255, 255));
    bmp.put(3, 2, RGB(10, 20, 30));
    dest.fill(RGB(255, 255, 255));
    KR2Blend(dest.dc(), 5, 6, bmp.dc(), 4, 3, 50);
    EXPECT_EQ(dest.at(5, 6), RGB(254, 254, 254)) << "127 + 127";
    EXPECT_EQ(dest.at(8, 8), RGB(132, 137, 142));
    EXPECT_EQ(dest.at(6, 6), RGB(255, 255, 255)) << "background left out";
    Picture copy(10, 10);
    copy.fill(0x445566);
    KR2Blend(copy.dc(), 5, 6, bmp.dc(), 4, 3, 100);
    EXPECT_EQ(copy.at(8, 8), RGB(10, 20, 30));
    EXPECT_EQ(copy.at(6, 7), 0x445566u);
    const auto before = copy.pixels();
    KR2Blend(copy.dc(), 5, 6, bmp.dc(), 4, 3, 0);
    EXPECT_EQ(copy.pixels(), before);
}

TEST(Mix, StretchesTheSourceAndMixes) {
    Picture src(2, 2), dest(6, 6);
    src.fill(0xFFFFFF);
    src.put(1, 1, 0);
    dest.fill(0xFFFFFF);
    KR2Mix(dest.dc(), 1, 1, 4, 4, src.dc(), 2, 2, 50);
    EXPECT_EQ(dest.at(1, 1), RGB(254, 254, 254));
    EXPECT_EQ(dest.at(4, 4), RGB(127, 127, 127)) << "the black pixel stretched over the lower-right quarter";
    EXPECT_EQ(dest.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dest.at(5, 5), 0xFFFFFFu);
}

TEST(BlendAndMix, FastPathsMatchTheReferenceWalk) {
    for (int32_t num : {0, 1, 37, 50, 100, 150, -20, 2000000000}) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(testing::Message() << num << (in_place ? " in place" : ""));
            Picture fast(40, 30), slow(40, 30), second(17, 13);
            fast.randomise(uint32_t(num) + 5);
            slow.randomise(uint32_t(num) + 5);
            second.randomise(77);
            second.put(1, 1, second.at(3, 3));  // some background pixels
            auto run = [&](Picture& p) {
                const HDC s = in_place ? p.dc() : second.dc();
                KR2Blend(p.dc(), 30, 25, s, 17, 13, num);
                KR2Mix(p.dc(), 3, 2, 20, 15, s, 17, 13, num);
                // One to one: the second picture itself, black beyond it,
                // the rectangle crossing the destination's edge.
                KR2Mix(p.dc(), 6, 4, 17, 13, s, 17, 13, num);
                KR2Mix(p.dc(), 28, 19, 25, 20, s, 25, 20, num);
                // At the origin: in place, each pixel over itself.
                KR2Blend(p.dc(), 0, 0, s, 23, 50, num);
                KR2Mix(p.dc(), 0, 0, 35, 40, s, 35, 40, num);
            };
            run(fast);
            kr32::test::on_reference_path([&] { run(slow); });
            ASSERT_EQ(fast.pixels(), slow.pixels());
        }
    }
}
