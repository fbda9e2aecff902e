// KR2FillArea, KR2FillColor and KR2Gradient.
#include <gtest/gtest.h>

#include <cmath>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::Picture;

namespace {

// Two white areas split by a black column, and a red dot in each.
void two_areas(Picture& p) {
    p.fill(0xFFFFFF);
    // The column covers every row, so no white path joins x = 0..4 with x = 6..10. A gap in it
    // would let a connected fill reach both sides and make the checks on the right area
    // meaningless.
    for (int32_t y = 0; y < p.height(); ++y) p.put(5, y, 0);
    p.put(2, 2, 0x0000FF);
    p.put(8, 2, 0x0000FF);
}

}  // namespace

TEST(FillArea, FillsTheConnectedAreaAndTilesEveryPixelOfTheColour) {
    Picture p(11, 6), tile(2, 2);
    tile.fill(0x00AA00);
    tile.put(1, 1, 0x00BB00);
    two_areas(p);
    // The fill starts on white at (1, 1), in the left area. It recolours that area, so two_areas
    // has to redraw the picture before each later call.
    KR2FillArea(p.dc(), 1, 1, 11, 6, tile.dc(), 2, 2, 0x0000FF, 1);
    EXPECT_EQ(p.at(0, 0), 0x0000FFu);
    EXPECT_EQ(p.at(10, 5), 0xFFFFFFu) << "the other area is not connected";
    EXPECT_EQ(p.at(5, 0), 0u);
    two_areas(p);
    // Mode 3 behaves as if the left area first took the red Color and then every red pixel of the
    // block became the tile's pixel at (x % 2, y % 2). So (1, 1) gets tile (1, 1), the lone dot at
    // (8, 2) gets tile (0, 0), and (9, 3) was white and stays white.
    KR2FillArea(p.dc(), 1, 1, 11, 6, tile.dc(), 2, 2, 0x0000FF, 3);
    EXPECT_EQ(p.at(0, 0), 0x00AA00u);
    EXPECT_EQ(p.at(1, 1), 0x00BB00u);
    EXPECT_EQ(p.at(8, 2), 0x00AA00u) << "a pixel of Color in the other area is tiled too";
    EXPECT_EQ(p.at(9, 3), 0xFFFFFFu);
    two_areas(p);
    const auto before = p.pixels();
    // With a tile width of 0 there is no tile column to pick, and not even the solid fill of the
    // area may remain behind.
    KR2FillArea(p.dc(), 1, 1, 11, 6, tile.dc(), 0, 2, 0x0000FF, 3);
    EXPECT_EQ(p.pixels(), before) << "a tiled fill without a tile draws nothing";
}

TEST(FillColor, RepaintsEveryPixelOfThePointedColour) {
    Picture p(11, 6), tile(3, 3);
    tile.randomise(1);
    two_areas(p);
    KR2FillColor(p.dc(), 2, 2, 11, 6, tile.dc(), 3, 3, 0x00FF00, 1);
    EXPECT_EQ(p.at(2, 2), 0x00FF00u);
    EXPECT_EQ(p.at(8, 2), 0x00FF00u) << "connected or not";
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
    two_areas(p);
    // The pointed pixel (0, 0) is white, and Color is 0, the black of the column. (7, 4) takes
    // tile (7 % 3, 4 % 3) = (1, 1) while the column stays black, so here the tile replaces the
    // pointed colour and not the pixels that already have Color, unlike mode 3 of KR2FillArea.
    KR2FillColor(p.dc(), 0, 0, 11, 6, tile.dc(), 3, 3, 0, 3);
    EXPECT_EQ(p.at(7, 4), tile.at(1, 1));
    EXPECT_EQ(p.at(5, 4), 0u);
    two_areas(p);
    const auto before = p.pixels();
    KR2FillColor(p.dc(), 0, 0, 11, 6, tile.dc(), 3, 3, 0x00FF00, 4);
    EXPECT_EQ(p.pixels(), before) << "mode 4 changes nothing";
}

TEST(Fills, FastPathsMatchTheReferenceWalk) {
    for (int32_t num : {1, 2, 3, 4}) {
        for (bool tile_from_dest : {false, true}) {
            SCOPED_TRACE(testing::Message() << num << (tile_from_dest ? " tile from the destination" : ""));
            Picture fast(30, 20), slow(30, 20), tile(7, 5);
            for (Picture* p : {&fast, &slow}) {
                p->randomise(3);
                // Grey at each even x gives the colour fill pointed at (4, 7) at least 14 matches
                // with gaps between them inside its 28 columns.
                for (int32_t x = 0; x < 30; x += 2) p->put(x, 7, 0x808080);
            }
            tile.randomise(4);
            auto run = [&](Picture& p) {
                // When the tile comes from the destination, it is read from the picture being
                // painted, so each fill can change the tile that the next one uses.
                const HDC t = tile_from_dest ? p.dc() : tile.dc();
                // These two blocks are 28 x 19 in a 30 x 20 picture, so the final comparison also
                // shows a write past the block's right or bottom edge.
                KR2FillColor(p.dc(), 4, 7, 28, 19, t, 7, 5, 0x0A0B0C, num);
                KR2FillArea(p.dc(), 4, 7, 28, 19, t, 7, 5, 0x0D0E0F, num);
                // The block as large as the picture: filled in place.
                KR2FillArea(p.dc(), 9, 3, 30, 20, t, 7, 5, 0x0A0B0C, num);
                KR2FillArea(p.dc(), 0, 7, 30, 20, t, 7, 5, 0x808080, num);
            };
            run(fast);
            kr32::test::on_reference_path([&] { run(slow); });
            ASSERT_EQ(fast.pixels(), slow.pixels());
        }
    }
}

TEST(Gradient, VerticalRowsAsStated) {
    Picture p(10, 100);
    p.fill(0x777777);
    p.put(3, 50, 0x123456);  // not the background: kept
    const COLORREF c1 = RGB(200, 100, 0), c2 = RGB(0, 50, 255);
    KR2Gradient(p.dc(), 10, 100, c1, c2, 1);
    EXPECT_EQ(p.at(0, 0), c1);
    // Row y weighs c1 by 100 - y and c2 by y, and each product is divided by 100 on its own in
    // whole numbers. Row 99 gives (2 + 0, 1 + 49, 0 + 252) = (2, 50, 252); 49.5 and 252.45 lose
    // their fractions before the sum.
    EXPECT_EQ(p.at(9, 99), RGB(200 * 1 / 100 + 0, 100 * 1 / 100 + 50 * 99 / 100, 0 + 255 * 99 / 100));
    EXPECT_EQ(p.at(3, 50), 0x123456u);
    Picture same(10, 100);
    // White mixed with white is not white in row 1, since both terms are truncated, so a shortcut
    // for equal colours would give a different result.
    KR2Gradient(same.dc(), 10, 100, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(same.at(0, 1), RGB(254, 254, 254)) << "252 + 2";
}

TEST(Gradient, RoundShapesFromTheStatedDistances) {
    const int32_t dw = 21, dh = 12;
    for (int32_t num : {3, 4, 5}) {
        Picture p(dw, dh);
        const COLORREF c1 = RGB(255, 0, 100), c2 = RGB(0, 255, 30);
        KR2Gradient(p.dc(), dw, dh, c1, c2, num);
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x) {
                double d, e;
                if (num == 3) {
                    // The halves are whole numbers, 21 / 2 = 10 and 12 / 2 = 6, so the centre is
                    // (10, 6) and d = sqrt(136). That is the distance to (0, 0), the farthest
                    // pixel, which keeps e / d within 0..1.
                    d = std::sqrt(double((dw / 2) * (dw / 2) + (dh / 2) * (dh / 2)));
                    e = std::sqrt(double((dw / 2 - x) * (dw / 2 - x) + (dh / 2 - y) * (dh / 2 - y)));
                } else {
                    // Here d = sqrt(585), the diagonal to (21, 12), one beyond the last pixel.
                    // Mode 4 measures from that point, so (0, 0) gets pure c2 and no pixel reaches
                    // e = 0; mode 5 measures from (0, 0), which gets pure c1.
                    d = std::sqrt(double(dw * dw + dh * dh));
                    e = num == 4 ? std::sqrt(double((dw - x) * (dw - x) + (dh - y) * (dh - y)))
                                 : std::sqrt(double(x * x + y * y));
                }
                auto ch = [&](int a, int b) {
                    // The volatile stores make each term a plain double before the sum. Extra
                    // precision could push a sum across a whole number, and the truncation below
                    // would turn that into a channel value off by one.
                    const volatile double first = a * (d - e) / d, second = b * e / d;
                    return static_cast<int32_t>(first + second) & 255;
                };
                ASSERT_EQ(p.at(x, y), RGB(ch(255, 0), ch(0, 255), ch(100, 30))) << num << " " << x << "," << y;
            }
    }
}

TEST(Gradient, NothingWithoutAShapeOrADistance) {
    // Modes 0 and 6 lie outside 1..5. In mode 3 a 1 x 1 shape has its centre at (0, 0), so the
    // distance to divide by is 0.
    for (auto [num, w, h] : {std::tuple{0, 10, 10}, {6, 10, 10}, {3, 1, 1}}) {
        Picture p(10, 10);
        p.randomise(5);
        // A picture of one colour has no pixel that differs from the background, so anything drawn
        // would show.
        p.fill(p.at(1, 1));
        const auto before = p.pixels();
        KR2Gradient(p.dc(), w, h, 0xFF, 0xFF00, num);
        EXPECT_EQ(p.pixels(), before) << num;
    }
}

TEST(Gradient, FastPathMatchesTheReferenceWalk) {
    for (int32_t num = 1; num <= 5; ++num) {
        Picture fast(33, 27), slow(33, 27);
        for (Picture* p : {&fast, &slow}) {
            p->randomise(9);
            // The step 1 + y % 3 spreads the colour of pixel (1, 1) over whole rows, every second
            // pixel or every third, so the fast path meets long runs as well as single pixels.
            for (int32_t y = 0; y < 27; ++y)
                for (int32_t x = 0; x < 33; x += 1 + y % 3) p->put(x, y, p->at(1, 1));
        }
        KR2Gradient(fast.dc(), 30, 25, RGB(9, 99, 199), RGB(250, 5, 60), num);
        kr32::test::on_reference_path([&] { KR2Gradient(slow.dc(), 30, 25, RGB(9, 99, 199), RGB(250, 5, 60), num); });
        EXPECT_EQ(fast.pixels(), slow.pixels()) << num;
    }
}

TEST(Gradient, RoundShapesMatchTheStatedDivisionsOverManySizesAndColours) {
    // The fast rows multiply by 1 / D and redo, with the stated divisions,
    // every value that comes near a whole number; channel values that are
    // whole (the centre, the corners, equal colours) must come out alike.
    struct Colours {
        COLORREF c1, c2;
    };
    for (auto [dw, dh] : {std::pair{2, 2}, {17, 9}, {64, 48}, {100, 3}, {5, 80}}) {
        // The equal pair is a hard case: 128 * (d - e) / d + 128 * e / d is 128 on paper, but
        // rounding may leave it just below, and truncation then gives 127. Both paths must agree
        // on which pixels do so.
        for (const Colours& c : {Colours{0xFFFFFF, 0}, Colours{0x010203, 0xFDFEFF}, Colours{0x808080, 0x808080},
                                 Colours{0x00FF00, 0x0000FF}}) {
            for (int32_t num = 3; num <= 5; ++num) {
                SCOPED_TRACE(testing::Message() << dw << "x" << dh << " mode " << num << " colours " << c.c1 << "," << c.c2);
                Picture fast(dw, dh), slow(dw, dh);
                KR2Gradient(fast.dc(), dw, dh, c.c1, c.c2, num);
                kr32::test::on_reference_path([&] { KR2Gradient(slow.dc(), dw, dh, c.c1, c.c2, num); });
                ASSERT_EQ(fast.pixels(), slow.pixels());
            }
        }
    }
}
