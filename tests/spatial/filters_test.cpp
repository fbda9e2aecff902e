// KR2Blur, KR2Sharp, KR2Soften, KR2Emboss, KR2Outline and KR2Laser.
#include <gtest/gtest.h>

#include <thread>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::Picture;
using kr32::test::with;

namespace {

// A picture whose pixel (x, y) is x + 1 + 16 * y, so positions show.
void number(Picture& p) {
    // The factor 16 keeps values distinct while a picture is at most 16 wide; pixel (3, 2) holds 3
    // + 1 + 32 = 36. The + 1 keeps pixel (0, 0) from being black.
    for (int32_t y = 0; y < p.height(); ++y)
        for (int32_t x = 0; x < p.width(); ++x) p.put(x, y, uint32_t(x + 1 + 16 * y));
}

// Must stay the same formula as in number(): the tests pass the position a pixel should have come
// from, not the one it is read at.
uint32_t numbered(int32_t x, int32_t y) { return uint32_t(x + 1 + 16 * y); }

}  // namespace

TEST(Blur, ShiftsEverySecondRowRightByNum) {
    for (bool in_place : {true, false}) {
        Picture src(12, 4), dest(12, 4);
        number(src);
        number(dest);
        // Both pictures start with the same numbers, so one expectation serves both runs. Source
        // column 7 lands on 9, past the 8 wide rectangle, and column 0 is not copied, so column 2
        // keeps its value. In place this holds only if the columns are walked from right to left,
        // reading each one before a write reaches it.
        Picture& target = in_place ? src : dest;
        KR2Blur(target.dc(), 0, 0, src.dc(), 8, 4, 2);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 12; ++x) {
                // Rows 0 and 2: columns 3..9 take source columns 1..7.
                const bool moved = y % 2 == 0 && x >= 3 && x <= 9;
                EXPECT_EQ(target.at(x, y), moved ? numbered(x - 2, y) : numbered(x, y))
                    << x << "," << y << (in_place ? " in place" : "");
            }
        }
    }
    Picture p(6, 6);
    p.randomise(3);
    const auto before = p.pixels();
    KR2Blur(p.dc(), 0, 0, p.dc(), 6, 6, 0);
    EXPECT_EQ(p.pixels(), before) << "Num 0 changes nothing";
}

TEST(Blur, ShiftingLeftInPlaceReadsItsOwnWrites) {
    // Num -2 from column 7 down to 0: in place, each pixel read at x has
    // already been overwritten from x + 2 when x + 2 was read earlier.
    Picture p(8, 1), q(8, 1), src(8, 1);
    number(p);
    number(src);
    KR2Blur(p.dc(), 0, 0, p.dc(), 8, 1, -2);
    KR2Blur(q.dc(), 0, 0, src.dc(), 8, 1, -2);
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(q.at(x, 0), numbered(x + 2, 0)) << x;
        // Columns 5 and 4 take the untouched columns 7 and 6. Column 3 then reads column 5, which
        // already holds column 7's value, and so on down: odd columns end as 8, even ones as 7.
        EXPECT_EQ(p.at(x, 0), numbered(x % 2 + 6, 0)) << x;
    }
}

TEST(Sharp, DivisorHeldTo2To5AndFirstRowAndColumnKept) {
    auto run = [](int32_t num) {
        Picture p(9, 7);
        p.randomise(11);
        KR2Sharp(p.dc(), 1, 1, p.dc(), 7, 5, num);
        return p.pixels();
    };
    // Each run starts from the same seed, so equal results mean equal divisors: 1 and -9 act as 2,
    // and 20 acts as 5. The unequal pair below shows that the divisor matters at all.
    EXPECT_EQ(run(1), run(2));
    EXPECT_EQ(run(-9), run(2));
    EXPECT_EQ(run(20), run(5));
    EXPECT_NE(run(3), run(5));
    Picture p(9, 7), original(9, 7);
    p.randomise(11);
    original.randomise(11);
    // The rectangle starts at (1, 1), so the row and column it keeps are the picture's row 1 and
    // column 1.
    KR2Sharp(p.dc(), 1, 1, p.dc(), 7, 5, 3);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(p.at(1, 1 + i), original.at(1, 1 + i));
        EXPECT_EQ(p.at(1 + i, 1), original.at(1 + i, 1));
    }
}

TEST(Sharp, WorkedValuesAndInPlaceChain) {
    Picture p(3, 3);
    p.fill(RGB(50, 50, 50));
    p.put(1, 1, RGB(100, 0, 255));
    p.put(2, 2, RGB(100, 100, 100));
    // A copy is taken first because p itself is sharpened in place further down and must still
    // hold the starting colours then.
    Picture src(3, 3), dest(3, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) src.put(x, y, p.at(x, y));
    KR2Sharp(dest.dc(), 0, 0, src.dc(), 3, 3, 2);
    // (100, 0, 255) against (50, 50, 50): 100 + 25, 0 - 25 -> 0, 255 + 102 -> 255.
    EXPECT_EQ(dest.at(1, 1), RGB(125, 0, 255));
    // Each pixel is compared with its upper left neighbour. Blue is 100 + (100 - 255) / 2 = 100 -
    // 77 = 23, the quotient rounding toward zero.
    EXPECT_EQ(dest.at(2, 2), RGB(100, 150, 23)) << "against the source (100, 0, 255)";
    KR2Sharp(p.dc(), 0, 0, p.dc(), 3, 3, 2);
    // Red is 100 + (100 - 125) / 2 = 100 - 12 = 88. The neighbour at (1, 1) must be written before
    // this pixel is reached, so the order of the walk is part of the result.
    EXPECT_EQ(p.at(2, 2), RGB(88, 150, 23)) << "in place, against the sharpened (125, 0, 255)";
}

TEST(Soften, WorkedExamples) {
    // Red stays, while green and blue become their sum with red, divided by Num and cut to the low
    // 8 bits. With Num 1 white gives 510 & 255 = 254.
    EXPECT_EQ(one_pixel(with(KR2Soften, 2), 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(one_pixel(with(KR2Soften, 1), 0xFFFFFF), RGB(255, 254, 254));
    EXPECT_EQ(one_pixel(with(KR2Soften, 3), RGB(10, 20, 30)), RGB(10, 10, 13));
    // A negative quotient wraps instead of clamping: 30 / -2 = -15 becomes 241 and 40 / -2 = -20
    // becomes 236.
    EXPECT_EQ(one_pixel(with(KR2Soften, -2), RGB(10, 20, 30)), RGB(10, 241, 236));
    EXPECT_EQ(one_pixel(with(KR2Soften, 600), RGB(255, 255, 255)), RGB(255, 0, 0));
    EXPECT_EQ(one_pixel(with(KR2Soften, INT32_MIN), RGB(255, 255, 255)), RGB(255, 0, 0));
    Picture p(3, 3);
    p.randomise(2);
    const auto before = p.pixels();
    KR2Soften(p.dc(), 0, 0, p.dc(), 3, 3, 0);
    EXPECT_EQ(p.pixels(), before) << "Num 0: nothing drawn";
}

TEST(Soften, FastQuotientsMatchTheStatedDivisionForEverySum) {
    // Every sum G + R from 0 to 510 under a range of divisors.
    Picture src(256, 2), out(256, 2);
    for (int32_t v = 0; v < 256; ++v) {
        // Here B + R runs from 0 to 255, and in the row below G + R runs from 255 to 510, so
        // together they reach each possible sum.
        src.put(v, 0, RGB(v, v, 0));
        src.put(v, 1, RGB(255, v, 255));
    }
    // 509, 510 and 511 surround the largest sum, where the quotient drops from 1 to 0.
    for (int32_t num : {1, 2, 3, 7, 10, 99, 255, 509, 510, 511, 1000, -1, -3, -7, -510, -511}) {
        KR2Soften(out.dc(), 0, 0, src.dc(), 256, 2, num);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                const uint32_t c = src.at(x, y);
                const int32_t r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
                ASSERT_EQ(out.at(x, y), RGB(r, ((g + r) / num) & 255, ((b + r) / num) & 255)) << num << " " << x;
            }
    }
}

TEST(Emboss, ReliefOfTheRedChannel) {
    Picture flat(5, 5);
    flat.fill(RGB(90, 10, 200));
    KR2Emboss(flat.dc(), 0, 0, flat.dc(), 4, 4, RGB(77, 77, 77));
    EXPECT_EQ(flat.at(1, 1), RGB(128, 128, 128));
    // The tint counts relative to its own red: green is 128 + 0 - 255, clamped to 0, while red
    // stays 128. A grey tint therefore leaves the relief grey.
    KR2Emboss(flat.dc(), 0, 0, flat.dc(), 4, 4, RGB(255, 0, 0));
    EXPECT_EQ(flat.at(2, 2), RGB(128, 0, 0));
    Picture p(2, 2);
    p.put(0, 0, RGB(200, 0, 0));
    p.put(1, 1, RGB(50, 0, 0));
    p.put(1, 0, RGB(0, 0, 0));
    // v comes from the red difference to the lower right neighbour plus 128: 200 - 50 + 128 = 278.
    // At (1, 0) it is 0 - 255 + 128 = -127, of which the size, 127, is used.
    KR2Emboss(p.dc(), 0, 0, p.dc(), 2, 1, RGB(10, 20, 30));
    EXPECT_EQ(p.at(0, 0), RGB(255, 255, 255)) << "v = 278, clamped after the tint";
    EXPECT_EQ(p.at(1, 0), RGB(127, 137, 147)) << "neighbour outside reads red 255: v = 127";
}

TEST(Outline, UniformPictureTurnsWhiteInsideAndKeepsTheFirstRowAndColumn) {
    Picture p(8, 6);
    p.fill(RGB(40, 80, 120));
    // Each pixel has step 240 / (3 * 64) = 1, equal to its neighbours', hence white. In place the
    // comparison must use the original colours: a neighbour already turned white would have step
    // 765 / 192 = 3.
    KR2Outline(p.dc(), 1, 1, p.dc(), 6, 4, 64);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool written = x >= 2 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(p.at(x, y), written ? 0xFFFFFFu : RGB(40, 80, 120)) << x << "," << y;
        }
    const auto before = p.pixels();
    KR2Outline(p.dc(), 0, 0, p.dc(), 8, 6, 0);
    EXPECT_EQ(p.pixels(), before) << "Num 0: nothing drawn";
}

TEST(Outline, BlackWhereTheStepChanges) {
    Picture p(4, 3);
    p.fill(0);
    p.put(2, 1, RGB(200, 200, 200));  // step 600 / 6 = 100 against 0
    KR2Outline(p.dc(), 0, 0, p.dc(), 4, 3, 2);
    EXPECT_EQ(p.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(p.at(2, 1), 0u) << "its own step differs from its left neighbour's";
    // This pixel would come out white if its left neighbour were read after being turned black, so
    // the original step has to be kept.
    EXPECT_EQ(p.at(3, 1), 0u) << "its left neighbour differs";
    EXPECT_EQ(p.at(2, 2), 0u) << "its upper neighbour differs";
    EXPECT_EQ(p.at(1, 2), 0xFFFFFFu);
}

TEST(Laser, FirstCallOnAFreshThreadUsesDistanceThree) {
    // First draw 41: h = 41 mod 5 + 2 = 3.
    Picture p(8, 8);
    // The pixel's own colour does not enter the result; only the three pixels set below do,
    // although they lie outside the 1 x 1 rectangle.
    p.fill(0x123456);
    p.put(0, 3, 0x000010);  // a = (0, 0 + 3)
    p.put(3, 0, 0x000100);  // b = (0 + 3, 0)
    p.put(3, 3, 0x000300);  // c = (3, 3)
    std::thread([&] { KR2Laser(p.dc(), 0, 0, p.dc(), 1, 1, 5); }).join();
    // |0x10 - (0x400 >> 1)| = 0x1F0, borrows crossing into green.
    EXPECT_EQ(p.at(0, 0), 0x0001F0u);
    Picture flat(10, 10);
    // The farthest read is at 5 + 3 = 8, still inside the picture, so a, b and c are equal and a -
    // ((b + c) >> 1) is 0.
    flat.fill(0x445566);
    std::thread([&] { KR2Laser(flat.dc(), 0, 0, flat.dc(), 6, 6, 5); }).join();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(flat.at(x, y), 0u) << x << "," << y;
}

TEST(Laser, OneDrawPerCallAndTheSameOnEveryNewThread) {
    auto two_calls = [] {
        Picture a(30, 30), b(30, 30);
        a.randomise(4);
        b.randomise(4);
        // Both pictures start alike, so only the draw can separate them: 41 mod 20 + 2 = 3 for
        // this call, 18467 mod 20 + 2 = 9 for the next.
        KR2Laser(a.dc(), 0, 0, a.dc(), 30, 30, 20);
        KR2Laser(b.dc(), 0, 0, b.dc(), 30, 30, 20);
        return std::make_pair(a.pixels(), b.pixels());
    };
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> first, second;
    // The random sequence belongs to the thread, so each pair of calls needs a new one; on a
    // shared thread the second pair would continue the first pair's draws.
    std::thread([&] { first = two_calls(); }).join();
    std::thread([&] { second = two_calls(); }).join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.first, first.second) << "the second call draws the next number";
    Picture p(3, 3);
    p.randomise(1);
    const auto before = p.pixels();
    KR2Laser(p.dc(), 0, 0, p.dc(), 3, 3, 0);
    EXPECT_EQ(p.pixels(), before) << "Num 0: nothing drawn";
}

TEST(NeighbourhoodFilters, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {
        {"blur 5", with(KR2Blur, 5)},       {"blur -3", with(KR2Blur, -3)},
        {"sharp 2", with(KR2Sharp, 2)},     {"sharp 5", with(KR2Sharp, 5)},
        {"soften 2", with(KR2Soften, 2)},   {"soften -3", with(KR2Soften, -3)},
        {"emboss", with(KR2Emboss, RGB(100, 150, 200))},
        {"outline 2", with(KR2Outline, 2)}, {"outline 64", with(KR2Outline, 64)},
        {"laser 5", with(KR2Laser, 5)},     {"laser 20", with(KR2Laser, 20)},
    };
    // The whole list goes through both checks. A call that still draws with a zero size, as
    // KR2Diffuse does with a negative Num, would have to be left out of this one.
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}
