// KR2Invert, KR2Neon, KR2Opalescent, KR2Precious and KR2XRay.
#include <gtest/gtest.h>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::Picture;
using kr32::test::with;

TEST(RasterEffects, InvertEachChannel) {
    EXPECT_EQ(one_pixel(with(KR2Invert), RGB(0, 128, 255)), RGB(255, 127, 0));
    Picture src(2, 2), dest(3, 2);
    src.fill(RGB(0, 128, 255));
    dest.fill(0x123456);
    // The destination is one column wider than the source, so column 2 has no source pixel. Invert
    // treats it as black, unlike the grey effects, where an outside read counts as white.
    KR2Invert(dest.dc(), 0, 0, src.dc(), 3, 2);
    EXPECT_EQ(dest.at(1, 1), RGB(255, 127, 0)) << "the old destination does not matter";
    EXPECT_EQ(dest.at(2, 0), 0xFFFFFFu) << "outside the source: the scratch stays black, inverted white";
}

TEST(RasterEffects, NeonAndOpalescentUseTheLowerRightNeighbourAsItWas) {
    Picture p(6, 6);
    p.fill(0x336699);
    // Neon XORs each pixel with the one at its lower right, so equal neighbours give 0. The 5 by 5
    // area keeps every neighbour inside the picture. The order matters in place: working upwards,
    // (4, 4) would be 0 before (3, 3) read it, and (3, 3) would stay 0x336699.
    KR2Neon(p.dc(), 0, 0, p.dc(), 5, 5);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(p.at(x, y), x < 5 && y < 5 ? 0u : 0x336699u) << x << "," << y;
    Picture black(4, 4);
    KR2Opalescent(black.dc(), 0, 0, black.dc(), 3, 3);
    EXPECT_EQ(black.at(2, 2), 0xFFFFFFu);
    EXPECT_EQ(black.at(3, 3), 0u);
    // At the surface's edge the neighbour lies outside: those pixels stay.
    Picture edge(3, 3);
    edge.fill(0x0000FF);
    edge.put(1, 1, 0x00FF00);
    // Here the area reaches the last row and column. (0, 0) becomes 0x0000FF ^ 0x00FF00 =
    // 0x00FFFF, and (2, 1) keeps its colour because (3, 2) does not exist.
    KR2Neon(edge.dc(), 0, 0, edge.dc(), 3, 3);
    EXPECT_EQ(edge.at(0, 0), 0x00FFFFu);
    EXPECT_EQ(edge.at(1, 1), 0x00FF00u ^ 0x0000FF);
    EXPECT_EQ(edge.at(2, 1), 0x0000FFu);
    EXPECT_EQ(edge.at(1, 2), 0x0000FFu);
}

TEST(RasterEffects, PreciousSubtractsPackedValues) {
    Picture p(3, 2);
    p.put(0, 0, RGB(0, 0, 1));  // 65536
    p.put(1, 0, RGB(1, 0, 0));  // 1
    p.put(2, 0, RGB(9, 0, 0));  // last column: the neighbour is outside, 1
    p.put(0, 1, 0);
    p.put(1, 1, RGB(1, 0, 0));
    // Option 2 subtracts the right neighbour from the pixel as one packed number with red in the
    // low byte. 65536 - 1 = 0x00FFFF, and 1 - 9 = -8 keeps 0xFFFFF8, whose red is 248.
    KR2Precious(p.dc(), 0, 0, p.dc(), 3, 2, 2);
    EXPECT_EQ(p.at(0, 0), RGB(255, 255, 0)) << "borrows run from red into green and blue";
    EXPECT_EQ(p.at(1, 0), RGB(248, 255, 255)) << "1 - 9, negative, low 24 bits kept";
    EXPECT_EQ(p.at(2, 0), RGB(8, 0, 0));
    EXPECT_EQ(p.at(0, 1), 0xFFFFFFu) << "0 - 1";
    Picture below(1, 2);
    below.put(0, 0, RGB(5, 5, 5));
    below.put(0, 1, RGB(1, 2, 3));
    // Option 1 takes the pixel below instead. With no borrow the channels subtract separately: 5 -
    // 1, 5 - 2 and 5 - 3 give 4, 3, 2.
    KR2Precious(below.dc(), 0, 0, below.dc(), 1, 2, 1);
    EXPECT_EQ(below.at(0, 0), RGB(4, 3, 2));
    EXPECT_EQ(below.at(0, 1), RGB(0, 2, 3)) << "the row below is outside: minus 1";
    for (int32_t num : {0, 4}) {
        Picture q(3, 3);
        q.randomise(2);
        const auto before = q.pixels();
        KR2Precious(q.dc(), 0, 0, q.dc(), 3, 3, num);
        EXPECT_EQ(q.pixels(), before) << num;
    }
}

TEST(RasterEffects, XRayInPlaceReadsItsOwnResults) {
    // Row 0 white, row 1 black; rule 3. Between two surfaces (2, 1) sees
    // the black source at (1, 1); in place it sees the white just written.
    auto picture = [](Picture& p) {
        for (int32_t x = 0; x < 3; ++x) p.put(x, 0, 0xFFFFFF), p.put(x, 1, 0);
    };
    Picture src(3, 2), dest(3, 2), same(3, 2);
    picture(src);
    picture(same);
    dest.fill(0x777777);
    KR2XRay(dest.dc(), 0, 0, src.dc(), 3, 2, 3);
    // At (2, 1) the pixel is dark and both the one above and the diagonal are light. A dark left
    // neighbour then gives white, a light one black, so the white just stored at (1, 1) flips the
    // result.
    KR2XRay(same.dc(), 0, 0, same.dc(), 3, 2, 3);
    EXPECT_EQ(dest.at(0, 1), 0x777777u) << "first column not written";
    EXPECT_EQ(dest.at(1, 0), 0x777777u) << "first row not written";
    EXPECT_EQ(dest.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(dest.at(2, 1), 0xFFFFFFu);
    EXPECT_EQ(same.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(same.at(2, 1), 0u);
}

TEST(RasterEffects, XRayRulesAndSizes) {
    // Classes: C 1, left 1, up 1, diagonal 0.
    Picture p(2, 2);
    p.put(0, 0, 0);
    p.put(1, 0, RGB(128, 128, 128));  // sum 384: class 1
    p.put(0, 1, 0xFFFFFF);
    // 255 + 129 + 0 = 384 as well: the class depends on the channel sum, not on each channel, and
    // a sum of exactly 384 already counts as 1.
    p.put(1, 1, RGB(255, 129, 0));
    const struct {
        int32_t rule;
        // Rules 0 and 4 still write, storing black over the 0x777777 fill; Precious leaves the
        // picture alone for the same numbers.
        uint32_t out;
    } cases[] = {{1, 0xFFFFFF}, {2, 0}, {3, 0xFFFFFF}, {4, 0}, {0, 0}};
    for (auto c : cases) {
        // A separate destination for each rule keeps the source intact and makes an unwritten
        // pixel visible as 0x777777.
        Picture d(2, 2);
        d.fill(0x777777);
        KR2XRay(d.dc(), 0, 0, p.dc(), 2, 2, c.rule);
        EXPECT_EQ(d.at(1, 1), c.out) << "rule " << c.rule;
    }
    Picture q(4, 4);
    q.randomise(5);
    const auto before = q.pixels();
    KR2XRay(q.dc(), 0, 0, q.dc(), 1, 4, 1);
    KR2XRay(q.dc(), 0, 0, q.dc(), 4, 1, 1);
    EXPECT_EQ(q.pixels(), before) << "a width or height of 1 writes nothing";
}

TEST(RasterEffects, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {
        {"invert", with(KR2Invert)},          {"neon", with(KR2Neon)},
        {"opalescent", with(KR2Opalescent)},  {"precious 1", with(KR2Precious, 1)},
        {"precious 2", with(KR2Precious, 2)}, {"precious 3", with(KR2Precious, 3)},
        {"xray 1", with(KR2XRay, 1)},         {"xray 2", with(KR2XRay, 2)},
        {"xray 3", with(KR2XRay, 3)},         {"xray 7", with(KR2XRay, 7)},
    };
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}

TEST(RasterEffects, XRayInPlaceAcrossMany64PixelWords) {
    // The in-place rows are solved 64 pixels at a time; results carry from
    // word to word.
    // Random colours give short runs; a light picture with a few dark
    // pixels gives runs that cross word boundaries.
    auto sparse = [](Picture& p, uint32_t seed) {
        // The generator advances once per pixel whatever it paints, so one seed yields the same
        // picture for both paths. 0x101010 sums to 48, far below 384, and white is well above it.
        std::mt19937 rng(seed);
        p.fill(0xFFFFFF);
        for (int32_t y = 0; y < p.height(); ++y)
            for (int32_t x = 0; x < p.width(); ++x)
                if (rng() % 50 == 0) p.put(x, y, 0x101010);
    };
    // The first column is not written, so a row has 62, 63, 64, 65, 128 or 199 results: just
    // under, at and just over whole words.
    for (int32_t width : {63, 64, 65, 66, 129, 200}) {
        for (int32_t rule : {1, 2, 3}) {
            for (bool light : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " rule " << rule << (light ? " light" : ""));
                // Two extra columns with the area starting at x = 1 leave a border on each side;
                // comparing whole pictures then catches a write beyond the area.
                Picture fast(width + 2, 6), slow(width + 2, 6);
                const uint32_t seed = uint32_t(width * 10 + rule);
                if (light) {
                    sparse(fast, seed);
                    sparse(slow, seed);
                } else {
                    fast.randomise(seed);
                    slow.randomise(seed);
                }
                // Both runs overwrite their own source, so each path needs its own copy made from
                // the same seed.
                KR2XRay(fast.dc(), 1, 0, fast.dc(), width, 6, rule);
                kr32::test::on_reference_path([&] { KR2XRay(slow.dc(), 1, 0, slow.dc(), width, 6, rule); });
                ASSERT_EQ(fast.pixels(), slow.pixels());
            }
        }
    }
}
