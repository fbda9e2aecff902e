// KR2Contrast, KR2Exposure, KR2Solarize, KR2Filter and KR2ValRGB.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::with;

// Each row sends a single pixel through one effect, so the arithmetic can be followed by hand. The
// rows sit on the edges where an effect changes its behaviour, and the extreme values of Num must
// still give a defined result.
TEST(ChannelEffects, WorkedExamples) {
    struct Case {
        const char* what;
        kr32::test::Effect effect;
        uint32_t in, out;
    };
    // Contrast compares the pixel's grey with 128 and moves all channels the same way: (250, 0, 0)
    // is dark as a grey, so 120 lowers it to (230, 0, 0). Exposure adds Num - 100. Solarize 1, 2
    // and 3 add 64, 96 or 128 to channels below that same value: 63 becomes 127, but 64 stays.
    // Filter averages with its colour and rounds down: (30 + 200) / 2 is 115.
    const Case cases[] = {
        {"contrast 150 darkens dark", with(KR2Contrast, 150), RGB(100, 100, 100), RGB(50, 50, 50)},
        {"contrast 150 lightens light", with(KR2Contrast, 150), RGB(200, 200, 200), RGB(250, 250, 250)},
        {"contrast keeps grey 128", with(KR2Contrast, 150), RGB(128, 128, 128), RGB(128, 128, 128)},
        {"contrast 0 lifts dark", with(KR2Contrast, 0), RGB(10, 10, 10), RGB(110, 110, 110)},
        {"contrast 0 lowers light", with(KR2Contrast, 0), RGB(250, 250, 250), RGB(150, 150, 150)},
        {"contrast by grey, clamped", with(KR2Contrast, 120), RGB(250, 0, 0), RGB(230, 0, 0)},
        {"contrast clamps high", with(KR2Contrast, 150), RGB(240, 200, 130), RGB(255, 250, 180)},
        {"contrast of huge Num", with(KR2Contrast, INT_MIN), RGB(200, 200, 200), 0},
        {"contrast of huge Num, dark", with(KR2Contrast, INT_MAX), RGB(20, 20, 20), 0},
        {"exposure 200", with(KR2Exposure, 200), RGB(200, 10, 0), RGB(255, 110, 100)},
        {"exposure 0", with(KR2Exposure, 0), RGB(200, 10, 0), RGB(100, 0, 0)},
        {"exposure of huge Num", with(KR2Exposure, INT_MAX), RGB(0, 1, 2), RGB(255, 255, 255)},
        {"solarize 3", with(KR2Solarize, 3), RGB(0, 127, 128), RGB(128, 255, 128)},
        {"solarize 1", with(KR2Solarize, 1), RGB(63, 64, 0), RGB(127, 64, 64)},
        {"solarize 2", with(KR2Solarize, 2), RGB(95, 96, 200), RGB(191, 96, 200)},
        {"solarize 4 copies", with(KR2Solarize, 4), RGB(1, 2, 3), RGB(1, 2, 3)},
        {"filter white", with(KR2Filter, RGB(255, 255, 255)), RGB(0, 1, 255), RGB(127, 128, 255)},
        {"filter channel order", with(KR2Filter, RGB(0, 100, 200)), RGB(10, 20, 30), RGB(5, 60, 115)},
        {"valrgb 1", with(KR2ValRGB, 1), RGB(1, 2, 3), RGB(0, 2, 3)},
        {"valrgb 2", with(KR2ValRGB, 2), RGB(1, 2, 3), RGB(1, 0, 3)},
        {"valrgb 3", with(KR2ValRGB, 3), RGB(1, 2, 3), RGB(1, 2, 0)},
        {"valrgb 4", with(KR2ValRGB, 4), RGB(1, 2, 3), RGB(0, 0, 3)},
        {"valrgb 5", with(KR2ValRGB, 5), RGB(1, 2, 3), RGB(1, 0, 0)},
        {"valrgb 6", with(KR2ValRGB, 6), RGB(1, 2, 3), RGB(0, 2, 0)},
        {"valrgb 7 copies", with(KR2ValRGB, 7), RGB(1, 2, 3), RGB(1, 2, 3)},
        {"valrgb 0 copies", with(KR2ValRGB, 0), RGB(1, 2, 3), RGB(1, 2, 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(one_pixel(c.effect, c.in), c.out) << c.what;
}

TEST(ChannelEffects, OutsideTheSourceReadsAsWhite) {
    // The destination is one pixel wider than the source, so its pixel at x = 1 has nothing behind
    // it.
    kr32::test::Picture src(1, 1), dest(2, 1);
    KR2ValRGB(dest.dc(), 0, 0, src.dc(), 2, 1, 7);
    EXPECT_EQ(dest.at(1, 0), 0xFFFFFFu) << "copied white, top byte dropped";
    KR2Solarize(dest.dc(), 0, 0, src.dc(), 2, 1, 9);
    EXPECT_EQ(dest.at(1, 0), 0xFFFFFFu);
    KR2Exposure(dest.dc(), 0, 0, src.dc(), 2, 1, 50);
    // The white is read before the effect works on it: 255 + (50 - 100) is 205.
    EXPECT_EQ(dest.at(1, 0), RGB(205, 205, 205));
}

TEST(ChannelEffects, FrameRulesAndFastPaths) {
    // Contrast and exposure appear with a value on each side of 100, so shifts in both directions
    // go through the shared checks. Solarize and KR2ValRGB also appear with values outside their
    // listed modes.
    const std::vector<kr32::test::NamedEffect> effects = {
        {"contrast 150", with(KR2Contrast, 150)}, {"contrast 37", with(KR2Contrast, 37)},
        {"exposure 160", with(KR2Exposure, 160)}, {"exposure 20", with(KR2Exposure, 20)},
        {"solarize 1", with(KR2Solarize, 1)},     {"solarize 3", with(KR2Solarize, 3)},
        {"solarize 0", with(KR2Solarize, 0)},     {"filter", with(KR2Filter, RGB(30, 140, 250))},
        {"valrgb 1", with(KR2ValRGB, 1)},         {"valrgb 5", with(KR2ValRGB, 5)},
        {"valrgb 9", with(KR2ValRGB, 9)},
    };
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}

TEST(ChannelEffects, ExposureClampsEveryChannelValueAsStated) {
    // Every value of every channel beside varied neighbours, moved by
    // amounts around the clamping edges: as the stated formula, per pixel.
    kr32::test::Picture p(256, 256);
    // Red follows the column and green the row, so all their pairs occur. Blue mixes both and also
    // takes every value.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) p.put(x, y, RGB(x, y, (x * 7 + y) & 255));
    // The shifts are Num - 100. 355 and -155 shift by 255 and flatten every channel to one value,
    // while 354 and -154 leave a single value apart: 0 becomes 254, and 255 becomes 1. 99, 100 and
    // 101 surround the point of no change.
    for (int32_t num : {-412, -200, -155, -154, 99, 100, 101, 137, 354, 355, 356, 612}) {
        SCOPED_TRACE(num);
        // A new copy for each amount, because the effect works in place. The original stays as it
        // was, so the shifts do not add up.
        kr32::test::Picture q(256, 256);
        BitBlt(q.dc(), 0, 0, 256, 256, p.dc(), 0, 0, SRCCOPY);
        KR2Exposure(q.dc(), 0, 0, q.dc(), 256, 256, num);
        const int32_t k = num - 100;
        auto clamp = [](int32_t v) { return std::clamp(v, 0, 255); };
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                ASSERT_EQ(q.at(x, y), RGB(clamp(x + k), clamp(y + k), clamp(((x * 7 + y) & 255) + k))) << x << "," << y;
    }
}
