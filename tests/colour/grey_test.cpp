// KR2GreyScale, KR2GreyCol and KR2Monochrome.
#include <gtest/gtest.h>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::Picture;

namespace {

using kr32::test::Effect;
using kr32::test::one_pixel;
using kr32::test::with;

// with() binds the trailing option, so effects with different last parameters share one call
// shape: destination, left, top, source, width, height.
Effect greyscale(int32_t num) { return with(KR2GreyScale, num); }
Effect greycol(int32_t num) { return with(KR2GreyCol, num); }
Effect monochrome(COLORREF colour) { return with(KR2Monochrome, colour); }

uint32_t grey_of(int32_t g) { return RGB(g, g, g); }

}  // namespace

// Worked rows fix the arithmetic by hand, one pixel at a time; the later tests widen this to every
// level count, to outside reads and to clipping.
TEST(GreyEffects, WorkedExamples) {
    struct Case {
        const char* what;
        Effect effect;
        uint32_t in, out;
    };
    // Greyscale takes the channel mean and a step of 256 / num. With 5 levels the step is 51: 203
    // / 51 = 3 gives 153, while 204 / 51 = 4 is the last level and becomes 255. A kept red gives
    // the other two channels their mean, (50 + 10) / 2 = 30; a colour that is not kept turns into
    // its mean, as yellow does with (255 + 255 + 0) / 3 = 170. Monochrome reads the input's red
    // alone and adds tint channel minus tint red: 240 + 200 - 100 = 340, held at 255, and 240 + 50
    // - 100 = 190.
    const Case cases[] = {
        {"256 levels keep a grey", greyscale(256), grey_of(77), grey_of(77)},
        {"256 levels grey a colour", greyscale(256), RGB(30, 60, 90), grey_of(60)},
        {"2 levels: 127 black", greyscale(2), grey_of(127), 0},
        {"2 levels: 128 white", greyscale(2), grey_of(128), grey_of(255)},
        {"3 levels: 84", greyscale(3), grey_of(84), 0},
        {"3 levels: 85", greyscale(3), grey_of(85), grey_of(85)},
        {"3 levels: 169", greyscale(3), grey_of(169), grey_of(85)},
        {"3 levels: 170", greyscale(3), grey_of(170), grey_of(255)},
        {"5 levels: 50", greyscale(5), grey_of(50), 0},
        {"5 levels: 102", greyscale(5), grey_of(102), grey_of(102)},
        {"5 levels: 203", greyscale(5), grey_of(203), grey_of(153)},
        {"5 levels: 204", greyscale(5), grey_of(204), grey_of(255)},
        {"1 level: all white", greyscale(1), 0, grey_of(255)},
        {"red kept", greycol(1), RGB(200, 50, 10), RGB(200, 30, 30)},
        {"red: yellow is not red", greycol(1), RGB(255, 255, 0), grey_of(170)},
        {"yellow kept", greycol(2), RGB(200, 180, 20), RGB(190, 190, 20)},
        {"yellow needs R > 64", greycol(2), RGB(64, 180, 20), grey_of(88)},
        {"blue kept", greycol(3), RGB(10, 20, 200), RGB(15, 15, 200)},
        {"blue: ties are grey", greycol(3), RGB(10, 200, 200), grey_of(136)},
        {"green allows G = R", greycol(4), RGB(255, 255, 0), RGB(127, 255, 0)},
        {"green needs G > 64", greycol(4), RGB(10, 64, 0), grey_of(24)},
        {"magenta kept", greycol(5), RGB(200, 10, 100), RGB(150, 10, 150)},
        {"tint: green clamps high", monochrome(RGB(100, 200, 50)), RGB(240, 7, 9), RGB(240, 255, 190)},
        {"tint: clamps low", monochrome(RGB(200, 0, 0)), RGB(50, 99, 99), RGB(50, 0, 0)},
        {"tint: white gives grey", monochrome(RGB(255, 255, 255)), RGB(90, 1, 2), grey_of(90)},
        {"tint: pure blue", monochrome(RGB(0, 0, 255)), RGB(90, 1, 2), RGB(90, 90, 255)},
        {"tint: top byte ignored", monochrome(0xFF000000u | RGB(10, 20, 30)), RGB(90, 1, 2), RGB(90, 100, 110)},
    };
    for (const Case& c : cases) EXPECT_EQ(one_pixel(c.effect, c.in), c.out) << c.what;
}

TEST(GreyEffects, OptionsWithoutMeaningDrawNothing) {
    // Values just outside 1..256 and 1..5, plus negatives. In the level formula 0 would divide by
    // zero, and 257 would give a step of 256 / 257 = 0.
    const Effect effects[] = {greyscale(0), greyscale(257), greyscale(-3), greycol(0), greycol(6), greycol(-1)};
    for (const Effect& e : effects) {
        Picture p(3, 3);
        // Random content makes a stray write show up; a plain fill could hide one that stores the
        // same colour.
        p.randomise(5);
        const auto before = p.pixels();
        EXPECT_EQ(e(p.dc(), 0, 0, p.dc(), 3, 3), 0);
        EXPECT_EQ(p.pixels(), before);
    }
}

TEST(GreyEffects, GreyScaleFastLevelsMatchTheStatedFormulaForEveryCount) {
    // Every channel sum 0..765 under every level count, against the formula
    // as stated.
    Picture src(766, 1), fast(766, 1);
    // Spreads the remainder of s over red and green so that the channels add up to exactly s and
    // none passes 255: s = 764 gives 255, 255, 254.
    for (int32_t s = 0; s <= 765; ++s) src.put(s, 0, RGB(s / 3 + (s % 3 > 0), s / 3 + (s % 3 > 1), s / 3));
    for (int32_t num = 1; num <= 256; ++num) {
        KR2GreyScale(fast.dc(), 0, 0, src.dc(), 766, 1, num);
        const int32_t step = 256 / num;
        for (int32_t s = 0; s <= 765; ++s) {
            int32_t q = s / 3 / step;
            // The top level has to be tested first. With num = 1 the limit is -1, so q = 0 goes
            // white; testing q < 1 first would make it black. Division also leaves spare steps at
            // the top: num = 100 has step 2, so every mean from 198 up is white.
            q = q > num - 2 ? 255 : q < 1 ? 0 : q * step;
            ASSERT_EQ(fast.at(s, 0), grey_of(q)) << "num " << num << " sum " << s;
        }
    }
}

// A new Picture is expected to be black, so the 0 at (1, 1) comes from inside the source and the
// white at (3, 3) from outside it.
TEST(GreyEffects, ReadsOutsideTheSourceCountAsWhite) {
    Picture src(2, 2), dest(4, 4);
    KR2GreyCol(dest.dc(), 0, 0, src.dc(), 4, 4, 4);
    EXPECT_EQ(dest.at(1, 1), 0u);
    EXPECT_EQ(dest.at(3, 3), grey_of(255));
    KR2Monochrome(dest.dc(), 0, 0, src.dc(), 4, 4, RGB(100, 200, 50));
    // Outside red counts as 255: green is 255 + 200 - 100, held at 255, and blue is 255 + 50 - 100
    // = 205.
    EXPECT_EQ(dest.at(2, 0), RGB(255, 255, 205));
    // A bad source reads as white everywhere; a bad destination takes nothing.
    KR2GreyScale(dest.dc(), 0, 0, 0xBAD, 2, 2, 2);
    EXPECT_EQ(dest.at(0, 0), grey_of(255));
    EXPECT_EQ(KR2GreyScale(0, 0, 0, src.dc(), 2, 2, 2), 0);
    EXPECT_EQ(KR2GreyCol(0xBAD, 0, 0, 0, 2, 2, 1), 0);
    EXPECT_EQ(KR2Monochrome(0, 0, 0, 0, 0, 0, 0), 0);
}

TEST(GreyEffects, FrameRules) {
    kr32::test::expect_frame_rules({{"greyscale", greyscale(4)}, {"greycol", greycol(2)}, {"monochrome", monochrome(0x123456)}});
}

TEST(GreyEffects, FastPathMatchesTheReferenceWalk) {
    kr32::test::expect_fast_matches_reference({
        {"greyscale 2", greyscale(2)}, {"greyscale 7", greyscale(7)}, {"greyscale 256", greyscale(256)},
        {"greycol 1", greycol(1)}, {"greycol 2", greycol(2)}, {"greycol 3", greycol(3)},
        {"greycol 4", greycol(4)}, {"greycol 5", greycol(5)}, {"monochrome", monochrome(RGB(100, 200, 50))},
        {"monochrome dark", monochrome(RGB(250, 3, 9))},
    });
}

TEST(GreyEffects, FastPathKeepsAWindowsRectangularClip) {
    HWND window = CreateHostWindow(0, 0, 16, 12);
    // The region covers x 2..10 and y 3..8, as right and bottom are exclusive. After a successful
    // SetWindowRgn the system owns the region, so the test does not delete it.
    SetWindowRgn(window, CreateRectRgn(2, 3, 11, 9), 1);
    HDC dc = GetDC(window);
    Picture src(16, 12);
    src.randomise(77);
    BitBlt(dc, 0, 0, 16, 12, src.dc(), 0, 0, SRCCOPY);
    KR2GreyCol(dc, 0, 0, dc, 16, 12, 3);
    std::vector<uint32_t> fast;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) fast.push_back(GetPixel(dc, x, y));
    // The first run changed the window in place, so the same picture is put back before the second
    // run; otherwise the two would start from different pixels.
    BitBlt(dc, 0, 0, 16, 12, src.dc(), 0, 0, SRCCOPY);
    kr32::test::on_reference_path([&] { KR2GreyCol(dc, 0, 0, dc, 16, 12, 3); });
    size_t i = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(fast[i++], GetPixel(dc, x, y)) << x << "," << y;
    // Shows that the clip was in force: (1, 1) lies outside the region. Without this, two
    // unclipped runs would match just as well.
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
}
