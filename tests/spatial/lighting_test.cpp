// KR2Evanescent, KR2Ghost, KR2TubeLight and KR2SpotLight.
#include <gtest/gtest.h>

#include <cmath>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::Picture;
using kr32::test::with;

// Draws small pictures with known pixels through four effects and compares the results with
// colours worked out by hand, among them values that wrap or stop at the ends of a byte. Later
// tests run seeded random pictures on the fast path and again on the per-call reference path and
// expect equal pixels. KR2SpotLight takes no source and no size, so it has a comparison of its
// own, while the other three go through the shared checks for frame effects.
TEST(Evanescent, FadesTowardTheDestinationsPixelOneOne) {
    Picture src(3, 3), dest(3, 3);
    src.fill(RGB(200, 100, 0));
    // A decoy: if the fade went toward the source's pixel (1, 1), the corner (0, 0) would come out
    // as (104, 54, 4).
    src.put(1, 1, RGB(9, 9, 9));
    dest.fill(0);
    dest.put(1, 1, RGB(0, 0, 255));
    KR2Evanescent(dest.dc(), 0, 0, src.dc(), 3, 3, 50);
    // Half way from (200, 100, 0) to (0, 0, 255), with 127.5 cut to 127. The corners on both sides
    // of (1, 1) show that drawing over that pixel does not move the target.
    EXPECT_EQ(dest.at(0, 0), RGB(100, 50, 127));
    EXPECT_EQ(dest.at(2, 2), RGB(100, 50, 127));
    const struct {
        int32_t num;
        // Outside 0 to 100 the low byte of each channel is kept: at 200, red is 200 * -1 = -200,
        // stored as 56, and blue is 255 * 2 = 510, stored as 254.
        uint32_t out;
    } cases[] = {{0, RGB(200, 100, 0)}, {100, RGB(0, 0, 255)}, {200, RGB(56, 156, 254)}, {-100, RGB(144, 200, 1)}};
    for (auto c : cases) {
        Picture p(2, 2);
        p.fill(RGB(200, 100, 0));
        p.put(1, 1, RGB(0, 0, 255));
        // The frame is 1 x 1, so the target pixel (1, 1) lies outside it and must be read all the
        // same.
        KR2Evanescent(p.dc(), 0, 0, p.dc(), 1, 1, c.num);
        EXPECT_EQ(p.at(0, 0), c.out) << c.num;
    }
}

TEST(Ghost, FoldsTheGreyScale) {
    // The expected greys are four times the input below 128 and twice the input from there, modulo
    // 256: 127 * 4 = 508 leaves 252, and 200 * 2 = 400 leaves 144.
    const struct {
        int32_t grey, out;
    } cases[] = {{50, 200}, {127, 252}, {128, 0}, {200, 144}};
    for (auto c : cases) {
        const uint32_t in = RGB(c.grey, c.grey, c.grey);
        EXPECT_EQ(one_pixel(with(KR2Ghost, 2), in), RGB(c.out, c.out, c.out)) << c.grey;
        EXPECT_EQ(one_pixel(with(KR2Ghost, 1), in), RGB(c.out, c.out, c.out)) << c.grey << " with Num 1";
    }
    // Products wrap as 32-bit numbers: 100 * 2^30 * 2^30 keeps nothing of
    // its low 8 bits.
    EXPECT_EQ(one_pixel(with(KR2Ghost, 1 << 30), RGB(100, 100, 100)), 0u);
}

TEST(TubeLight, LightFallsEveryThirdAbsoluteColumn) {
    Picture p(6, 2);
    // Column 0 already counts as a third column, so the light of 10 drops to 5 before the first
    // pixel and to 0 at column 3.
    KR2TubeLight(p.dc(), 0, 0, p.dc(), 6, 2, 0, 10, 1);
    const int32_t light[] = {5, 5, 5, 0, 0, 0};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(p.at(x, 1), RGB(light[x], light[x], light[x])) << x;
    Picture q(4, 1);
    q.fill(RGB(100, 50, 0));
    KR2TubeLight(q.dc(), 1, 0, q.dc(), 3, 1, RGB(200, 10, 255), 100, 2);
    // Column 1 keeps light 100, column 3 has 95: m = (150, 30, 127).
    EXPECT_EQ(q.at(1, 0), RGB(50, 0, 27));
    // This is (150 - 95, 30 - 95, 127 - 95), with green held at 0 instead of wrapping.
    EXPECT_EQ(q.at(3, 0), RGB(55, 0, 32));
    EXPECT_EQ(q.at(0, 0), RGB(100, 50, 0));
    for (int32_t num : {0, 3}) {
        Picture r(3, 3);
        r.randomise(1);
        const auto before = r.pixels();
        KR2TubeLight(r.dc(), 0, 0, r.dc(), 3, 3, 0xFF, 50, num);
        EXPECT_EQ(r.pixels(), before) << num;
    }
}

TEST(SpotLight, AddsAFadingDiscAroundThePoint) {
    Picture p(120, 120);
    KR2SpotLight(p.dc(), 60, 60, 50, 0xFFFFFF);
    EXPECT_EQ(p.at(60, 60), 0xFFFFFFu);
    for (int32_t d : {1, 10, 25, 49}) {
        const auto v = static_cast<int32_t>((1.0 - d / 50.0) * 255);
        EXPECT_EQ(p.at(60 + d, 60), RGB(v, v, v)) << d;
    }
    EXPECT_EQ(p.at(110, 60), 0u) << "outside the square";
    // The point is 36 away on each axis, within the square, but about 50.9 from the centre in a
    // straight line.
    EXPECT_EQ(p.at(96, 96), 0u) << "outside the disc";
    Picture white(30, 30);
    white.fill(0xFFFFFF);
    KR2SpotLight(white.dc(), 10, 10, 50, RGB(10, 200, 30));
    for (uint32_t c : white.pixels()) EXPECT_EQ(c, 0xFFFFFFu);
    Picture edge(40, 40);
    KR2SpotLight(edge.dc(), 10, 20, 50, RGB(0, 0, 100));
    // Ten pixels from the centre, (1 - 10 / 50) * 100 = 80.
    EXPECT_EQ(edge.at(0, 20), RGB(0, 0, 80)) << "the part of the disc inside the surface";
    const auto before = edge.pixels();
    KR2SpotLight(edge.dc(), 10, 20, 0, 0xFF);
    KR2SpotLight(edge.dc(), 10, 20, -5, 0xFF);
    EXPECT_EQ(edge.pixels(), before) << "a radius of 0 or below lights nothing";
}

TEST(SpotLight, FastPathMatchesTheReferenceWalk) {
    // Discs well inside the picture, over its first corner and over its last one, then an x beyond
    // 16 bits and the smallest radius that lights anything.
    const struct {
        int32_t x, y, r;
    } cases[] = {{20, 15, 12}, {0, 0, 9}, {38, 28, 30}, {65536 + 5, 3, 4}, {20, 15, 1}};
    for (auto c : cases) {
        Picture fast(40, 30), slow(40, 30);
        fast.randomise(uint32_t(c.r));
        slow.randomise(uint32_t(c.r));
        EXPECT_EQ(KR2SpotLight(fast.dc(), c.x, c.y, c.r, RGB(90, 180, 250)), 0);
        kr32::test::on_reference_path([&] { KR2SpotLight(slow.dc(), c.x, c.y, c.r, RGB(90, 180, 250)); });
        EXPECT_EQ(fast.pixels(), slow.pixels()) << c.x << "," << c.y << " r " << c.r;
    }
    EXPECT_EQ(KR2SpotLight(0, 1, 1, 5, 0), 0);
}

TEST(LightingEffects, FrameRulesAndFastPaths) {
    auto tube = [](COLORREF colour, int32_t lux, int32_t mode) {
        return [=](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h) {
            return KR2TubeLight(d, l, t, s, w, h, colour, lux, mode);
        };
    };
    // The huge options carry products past 32 bits, such as 255 * 900000000, so both paths must
    // wrap alike.
    const std::vector<kr32::test::NamedEffect> effects = {
        {"evanescent 80", with(KR2Evanescent, 80)},
        {"evanescent huge", with(KR2Evanescent, 900000000)},
        {"ghost 5", with(KR2Ghost, 5)},
        {"ghost huge", with(KR2Ghost, 123456789)},
        {"tube 1", tube(RGB(255, 200, 0), 100, 1)},
        {"tube 2", tube(RGB(0, 20, 255), 60, 2)},
    };
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}
