// KR2Diffuse, KR2Papers, KR2Wave, KR2Grid and KR2Mosaic.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "korel32.h"
#include "support/effects.h"
#include "trig.h"

using kr32::test::Picture;
using kr32::test::with;

namespace {

void on_fresh_thread(const std::function<void()>& f) { std::thread(f).join(); }

}  // namespace

TEST(Diffuse, NumOneCopiesWithoutItsLastColumnAndRow) {
    Picture src(6, 5), dest(6, 5);
    src.randomise(1);
    dest.fill(0x777777);
    KR2Diffuse(dest.dc(), 1, 1, src.dc(), 4, 3, 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool written = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(dest.at(x, y), written ? src.at(x, y) : 0x777777u) << x << "," << y;
        }
}

TEST(Diffuse, OneDrawPerPixelColumnByColumn) {
    // Draws 41, 18467, 6334, 26500 give r mod 9 = 5, 8, 7, 4; with Num 10
    // the first column's first pixels come from 5, 8, 7 and 4 pixels away.
    Picture src(40, 40), dest(40, 40);
    src.randomise(2);
    on_fresh_thread([&] { KR2Diffuse(dest.dc(), 0, 0, src.dc(), 30, 14, 10); });
    const int32_t e[] = {5, 8, 7, 4};
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(dest.at(0, y), src.at(e[y], y + e[y])) << y;
    // The second column starts with the fifth draw: 4 rows per column.
    Picture again(40, 40);
    on_fresh_thread([&] { KR2Diffuse(again.dc(), 0, 0, src.dc(), 30, 14, 10); });
    EXPECT_EQ(again.pixels(), dest.pixels()) << "the same on every new thread";
}

TEST(Papers, OffsetsFromTheFirstDrawsOfAThread) {
    // First draw 41: d = 1 * Num; the second, 18467: d = 3 * Num.
    Picture src(12, 12), first(12, 12), second(12, 12);
    src.randomise(5);
    on_fresh_thread([&] {
        KR2Papers(first.dc(), 0, 0, src.dc(), 10, 10, 2);
        KR2Papers(second.dc(), 0, 0, src.dc(), 10, 10, 2);
    });
    auto expect = [&](uint32_t below, uint32_t right, uint32_t diagonal) {
        return (below & 0xFF) | (right & 0xFF00) | (diagonal & 0xFF0000);
    };
    EXPECT_EQ(first.at(1, 1), expect(src.at(1, 3), src.at(3, 1), src.at(3, 3)));
    EXPECT_EQ(second.at(1, 1), expect(src.at(1, 7), src.at(7, 1), src.at(7, 7)));
    // Offsets stop at the rectangle's last column and row (9).
    EXPECT_EQ(second.at(5, 8), expect(src.at(5, 9), src.at(9, 8), src.at(9, 9)));
}

TEST(Papers, LargeOffsetsTakeTheLastColumnRowAndCorner) {
    Picture src(8, 8), dest(8, 8);
    src.randomise(6);
    on_fresh_thread([&] { KR2Papers(dest.dc(), 1, 1, src.dc(), 5, 4, 100); });  // d = 100
    for (int32_t y = 1; y < 5; ++y)
        for (int32_t x = 1; x < 6; ++x)
            EXPECT_EQ(dest.at(x, y), (src.at(x, 4) & 0xFF) | (src.at(5, y) & 0xFF00) | (src.at(5, 4) & 0xFF0000));
}

TEST(Wave, NumZeroMovesTheRectangleThreeRowsUp) {
    Picture p(5, 8), original(5, 8);
    p.randomise(7);
    original.randomise(7);
    KR2Wave(p.dc(), 0, 0, p.dc(), 5, 8, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(p.at(x, y), y < 5 ? original.at(x, y + 3) : original.at(x, y)) << x << "," << y;
}

TEST(Wave, ColumnsMoveBySineOfTheirAbsoluteColumn) {
    Picture src(6, 40), dest(6, 40);
    src.randomise(8);
    dest.fill(0x777777);
    KR2Wave(dest.dc(), 0, 0, src.dc(), 6, 40, 4);
    for (int32_t x = 4; x < 6; ++x) {
        for (int32_t y = 4; y < 40; ++y) {
            // Where the sum is at least 1 each source row has a row of its own.
            const double sum = kr32::sine(double(x)) * 4 + (y - 3);  // correctly rounded
            const auto to = static_cast<int32_t>(std::trunc(sum));
            if (sum >= 1 && to < 40) {
                EXPECT_EQ(dest.at(x, to), src.at(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(dest.at(3, 10), 0x777777u) << "the first Num columns are not read";
}

TEST(Grid, KeepsTheAbsoluteLatticeOnTheSourcesPixelOneOne) {
    Picture src(10, 7), dest(10, 7);
    src.randomise(9);
    KR2Grid(dest.dc(), 1, 0, src.dc(), 9, 7, 3);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 1; x < 10; ++x) {
            const bool kept = x % 3 == 0 && y % 3 == 0;
            EXPECT_EQ(dest.at(x, y), kept ? src.at(x, y) : src.at(1, 1)) << x << "," << y;
        }
    const auto before = dest.pixels();
    KR2Grid(dest.dc(), 0, 0, src.dc(), 10, 7, 0);
    EXPECT_EQ(dest.pixels(), before) << "Num 0: nothing drawn";
}

TEST(Mosaic, BlocksEndAtTheRightAndBottomEdges) {
    Picture p(25, 12), original(25, 12);
    p.randomise(10);
    original.randomise(10);
    KR2Mosaic(p.dc(), 0, 0, p.dc(), 25, 12, 10);
    // Columns 0..4 and rows 0..1 untouched; blocks at x 5 and 15, y 2.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, y), original.at(x, y));
    for (int32_t x = 0; x < 25; ++x) EXPECT_EQ(p.at(x, 1), original.at(x, 1));
    for (int32_t bx : {5, 15}) {
        int64_t r = 0, g = 0, b = 0;
        for (int32_t i = 0; i < 10; ++i)
            for (int32_t j = 0; j < 10; ++j) {
                const uint32_t c = original.at(bx + i, 2 + j);
                r += c & 255, g += (c >> 8) & 255, b += (c >> 16) & 255;
            }
        const uint32_t average = RGB(r / 100, g / 100, b / 100);
        for (int32_t i = 0; i < 10; ++i)
            for (int32_t j = 0; j < 10; ++j) EXPECT_EQ(p.at(bx + i, 2 + j), average);
    }
}

TEST(Mosaic, BlocksLargerThanTheRectangleOrWithoutSizeDrawNothing) {
    for (int32_t num : {26, 0, -5, INT32_MIN}) {
        Picture p(25, 12);
        p.randomise(3);
        const auto before = p.pixels();
        KR2Mosaic(p.dc(), 0, 0, p.dc(), 25, 12, num);
        EXPECT_EQ(p.pixels(), before) << num;
    }
}

// Blocks that reach past the source read the invalid colour there (255 in
// each channel); the pixels come out as the literal block walk leaves them,
// however far the rectangle reaches, on both paths and on a shaped window.
TEST(Mosaic, BlocksPastTheSourceAverageItsInvalidColour) {
    struct Case {
        int32_t left, top, width, height, num;
    };
    for (const Case c : {Case{0, 0, 40, 40, 7}, {5, 3, 40, 29, 20}, {0, 0, 16, 16, 5}, {3, 2, 65535, 65535, 65535},
                         {0, 0, 65535, 65535, 30000}, {0, 0, 65535, 65535, 1}}) {
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height << " Num "
                                            << c.num << (in_place ? " in place" : ""));
            Picture src(16, 13);
            src.randomise(31);
            // The literal walk: each block's average over all its pixels.
            std::vector<uint32_t> expect = src.pixels();
            const int32_t bx0 = c.width % c.num, by0 = c.height % c.num;
            // Blocks from column 16 or row 13 on write nothing.
            for (int64_t bx = c.left + bx0; bx < std::min(c.left + c.width, 16); bx += c.num)
                for (int64_t by = c.top + by0; by < std::min(c.top + c.height, 13); by += c.num) {
                    int64_t r = 0, g = 0, b = 0, real = 0;
                    for (int64_t x = bx; x < std::min<int64_t>(bx + c.num, 16); ++x)
                        for (int64_t y = by; y < std::min<int64_t>(by + c.num, 13); ++y, ++real) {
                            const uint32_t p = src.at(int32_t(x), int32_t(y));
                            r += p & 255, g += (p >> 8) & 255, b += (p >> 16) & 255;
                        }
                    const int64_t count = int64_t{c.num} * c.num, invalid = 255 * (count - real);
                    const uint32_t average = RGB((r + invalid) / count, (g + invalid) / count, (b + invalid) / count);
                    for (int64_t x = bx; x < std::min<int64_t>(bx + c.num, 16); ++x)
                        for (int64_t y = by; y < std::min<int64_t>(by + c.num, 13); ++y)
                            expect[static_cast<size_t>(y * 16 + x)] = average;
                }
            for (bool reference : {false, true}) {
                Picture dest(16, 13);
                dest.set_pixels(src.pixels());
                HDC from = in_place ? dest.dc() : src.dc();
                auto call = [&] { KR2Mosaic(dest.dc(), c.left, c.top, from, c.width, c.height, c.num); };
                if (reference) kr32::test::on_reference_path(call);
                else call();
                EXPECT_EQ(dest.pixels(), expect) << (reference ? "per call" : "fast");
            }
        }
    }
    // A window shaped as an ellipse (no pixel view): its pixels outside the
    // ellipse read the invalid colour too, and only its box is written.
    HWND window = CreateHostWindow(0, 0, 16, 16);
    SetWindowRgn(window, CreateEllipticRgn(0, 0, 16, 16), 1);
    HDC dc = GetDC(window);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) SetPixelV(dc, x, y, RGB(x * 10, y * 10, 0));
    int64_t r = 0, g = 0, b = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t p = GetPixel(dc, x, y);
            r += p & 255, g += (p >> 8) & 255, b += (p >> 16) & 255;
        }
    const int64_t count = int64_t{65535} * 65535, invalid = 255 * (count - 256);
    KR2Mosaic(dc, 0, 0, dc, 65535, 65535, 65535);
    EXPECT_EQ(GetPixel(dc, 8, 8), RGB((r + invalid) / count, (g + invalid) / count, (b + invalid) / count));
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
}

TEST(DisplacementEffects, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {
        {"diffuse 5", with(KR2Diffuse, 5)},  {"diffuse -3", with(KR2Diffuse, -3)},
        {"diffuse 1", with(KR2Diffuse, 1)},  {"papers 2", with(KR2Papers, 2)},
        {"papers -2", with(KR2Papers, -2)},  {"papers 13", with(KR2Papers, 13)},
        {"wave 3", with(KR2Wave, 3)},        {"wave -4", with(KR2Wave, -4)},
        {"wave 0", with(KR2Wave, 0)},        {"wave 9", with(KR2Wave, 9)},
        {"wave -20", with(KR2Wave, -20)},    {"grid 3", with(KR2Grid, 3)},
        {"grid -4", with(KR2Grid, -4)},      {"mosaic 3", with(KR2Mosaic, 3)},
        {"mosaic 10", with(KR2Mosaic, 10)},
    };
    // A negative Num lengthens KR2Diffuse's walk past the rectangle (its
    // end is L + W - Num), so a zero size still draws: not a frame rule.
    kr32::test::expect_frame_rules({effects.begin(), effects.begin() + 1});
    kr32::test::expect_frame_rules({effects.begin() + 2, effects.end()});
    kr32::test::expect_fast_matches_reference(effects);
}

TEST(RandomEffects, TwoThreadsAtOnceEachDrawTheirOwnSequence) {
    // Two threads running random effects side by side on their own pictures
    // get exactly what one fresh thread gets alone.
    auto work = [](std::vector<uint32_t>& out) {
        Picture p(64, 48);
        p.randomise(12);
        for (int i = 0; i < 3; ++i) {
            KR2Diffuse(p.dc(), 0, 0, p.dc(), 64, 48, 5);
            KR2Papers(p.dc(), 0, 0, p.dc(), 64, 48, 3);
            KR2Laser(p.dc(), 0, 0, p.dc(), 64, 48, 7);
        }
        out = p.pixels();
    };
    std::vector<uint32_t> alone, a, b;
    std::thread(work, std::ref(alone)).join();
    std::thread ta(work, std::ref(a)), tb(work, std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}
