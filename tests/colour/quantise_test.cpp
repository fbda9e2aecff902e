// KR2Palette and KR2WebColors.
#include <gtest/gtest.h>

#include <algorithm>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::with;

TEST(QuantiseEffects, WorkedExamples) {
    struct Case {
        const char* what;
        kr32::test::Effect effect;
        uint32_t in, out;
    };
    // Palette divides by a step of 256 / num, multiplies back and adds one, held at 255. For 4 the
    // step is 64, so 255 becomes 3 * 64 + 1 = 193; for 3 the step is 85 and 255 + 1 is held. The
    // web rows change level at 42 and at 210 = 5 * 42, while the results are multiples of 51.
    const Case cases[] = {
        {"palette 4", with(KR2Palette, 4), RGB(0, 64, 255), RGB(1, 65, 193)},
        {"palette 3 held at 255", with(KR2Palette, 3), RGB(84, 85, 255), RGB(1, 86, 255)},
        {"palette 30", with(KR2Palette, 30), RGB(7, 8, 255), RGB(1, 9, 249)},
        {"palette 256 adds one", with(KR2Palette, 256), RGB(0, 254, 255), RGB(1, 255, 255)},
        {"palette 1", with(KR2Palette, 1), RGB(200, 254, 255), RGB(1, 1, 1)},
        {"web colours low", with(KR2WebColors), RGB(41, 42, 255), RGB(0, 51, 255)},
        {"web colours high", with(KR2WebColors), RGB(209, 210, 251), RGB(204, 255, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(one_pixel(c.effect, c.in), c.out) << c.what;
}

TEST(QuantiseEffects, PaletteFastLevelsMatchTheStatedFormulaForEveryCount) {
    kr32::test::Picture src(256, 1), out(256, 1);
    // Red and green each run through all 256 values in opposite directions and blue at half speed,
    // so swapped channels would show.
    for (int32_t v = 0; v < 256; ++v) src.put(v, 0, RGB(v, 255 - v, v / 2));
    for (int32_t num = 1; num <= 256; ++num) {
        KR2Palette(out.dc(), 0, 0, src.dc(), 256, 1, num);
        const int32_t step = 256 / num;
        // The cap matters where the step divides 255, such as 1 or 85. The option is not an exact
        // count of results: 3 yields four values, 1, 86, 171 and 255.
        auto level = [step](int32_t c) { return std::min(c / step * step + 1, 255); };
        for (int32_t v = 0; v < 256; ++v)
            ASSERT_EQ(out.at(v, 0), RGB(level(v), level(255 - v), level(v / 2))) << "num " << num << " value " << v;
    }
}

TEST(QuantiseEffects, PaletteStepsOfZeroOrLessDrawNothing) {
    // Above 256 the integer step would be 0 and the division in the formula undefined, so large
    // values are refused along with zero and negatives.
    for (int32_t num : {0, -4, 257, 100000}) {
        kr32::test::Picture p(3, 3);
        p.randomise(3);
        const auto before = p.pixels();
        EXPECT_EQ(KR2Palette(p.dc(), 0, 0, p.dc(), 3, 3, num), 0);
        EXPECT_EQ(p.pixels(), before) << num;
    }
}

TEST(QuantiseEffects, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {
        {"palette 2", with(KR2Palette, 2)}, {"palette 7", with(KR2Palette, 7)}, {"palette 30", with(KR2Palette, 30)},
        {"web colours", with(KR2WebColors)},
    };
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}
