// KR2Hard, KR2Medium, KR2Special and KR2Pastel.
#include <gtest/gtest.h>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::with;

TEST(ToneEffects, WorkedExamples) {
    struct Case {
        const char* what;
        kr32::test::Effect effect;
        uint32_t in, out;
    };
    // Hard gives full strength to a single largest channel and keeps a tie. White does not need
    // every channel at 192: (250, 200, 180) has a mean of 210 and turns white although blue is
    // below that. Special 2 lowers a channel by half its input in the (0, 10, 40) row, 88 - 5 = 83
    // and 88 - 20 = 68; three different inputs expose a red and blue swap. Pastel lifts a single
    // largest channel to 255 and the others by the same amount, 250 + 5 and 100 + 5. A shared
    // maximum behaves differently: 100 becomes 164, not 155.
    const Case cases[] = {
        {"hard: red", with(KR2Hard, 1), RGB(200, 100, 90), RGB(255, 0, 0)},
        {"hard: green", with(KR2Hard, 1), RGB(100, 200, 90), RGB(0, 255, 0)},
        {"hard: blue", with(KR2Hard, 2), RGB(100, 90, 200), RGB(0, 0, 255)},
        {"hard: tie keeps", with(KR2Hard, 1), RGB(120, 120, 60), RGB(120, 120, 60)},
        {"hard: black at 64", with(KR2Hard, 1), RGB(64, 64, 64), 0},
        {"hard: black", with(KR2Hard, 1), RGB(40, 30, 20), 0},
        {"hard: white at 192", with(KR2Hard, 2), RGB(192, 192, 192), RGB(255, 255, 255)},
        {"hard: white", with(KR2Hard, 1), RGB(250, 200, 180), RGB(255, 255, 255)},
        {"hard 3 copies", with(KR2Hard, 3), RGB(200, 100, 90), RGB(200, 100, 90)},
        {"ink wash", with(KR2Medium, 1), RGB(0, 0, 0), RGB(0, 0, 2)},
        {"sanguine on white", with(KR2Medium, 2), RGB(255, 255, 255), RGB(255, 235, 199)},
        {"sanguine on black", with(KR2Medium, 2), RGB(0, 0, 0), RGB(76, 0, 0)},
        {"sepia", with(KR2Medium, 3), RGB(100, 100, 100), RGB(130, 98, 66)},
        {"special 1 on white", with(KR2Special, 1), RGB(255, 255, 255), RGB(0, 0, 0)},
        {"special 1 on black", with(KR2Special, 1), RGB(0, 0, 0), RGB(127, 127, 127)},
        {"special 2 on white", with(KR2Special, 2), RGB(255, 255, 255), RGB(255, 255, 255)},
        {"special 2 channel order", with(KR2Special, 2), RGB(0, 10, 40), RGB(88, 83, 68)},
        {"special 3", with(KR2Special, 3), RGB(0, 10, 40), RGB(28, 25, 18)},
        {"pastel: largest to 255", with(KR2Pastel), RGB(250, 100, 100), RGB(255, 105, 105)},
        {"pastel: equal doubled", with(KR2Pastel), RGB(100, 100, 100), RGB(255, 255, 255)},
        {"pastel: tie held at 255", with(KR2Pastel), RGB(200, 200, 100), RGB(255, 255, 164)},
        {"pastel: light, lifted", with(KR2Pastel), RGB(200, 250, 220), RGB(205, 255, 225)},
    };
    for (const Case& c : cases) EXPECT_EQ(one_pixel(c.effect, c.in), c.out) << c.what;
}

TEST(ToneEffects, ModesWithoutMeaningDrawNothing) {
    // Medium and Special accept 1 to 3. Hard is absent because its option 3 copies the source, and
    // in place a copy cannot be told from drawing nothing.
    for (const auto& e : {with(KR2Medium, 0), with(KR2Medium, 4), with(KR2Special, 0), with(KR2Special, 4)}) {
        kr32::test::Picture p(3, 3);
        p.randomise(3);
        const auto before = p.pixels();
        EXPECT_EQ(e(p.dc(), 0, 0, p.dc(), 3, 3), 0);
        EXPECT_EQ(p.pixels(), before);
    }
}

TEST(ToneEffects, FrameRulesAndFastPaths) {
    // Hard 5 adds an option beyond the two that change colours, and each Medium and Special mode
    // gets its own entry, so one list puts all of them through both checks.
    const std::vector<kr32::test::NamedEffect> effects = {
        {"hard 1", with(KR2Hard, 1)},       {"hard 2", with(KR2Hard, 2)},       {"hard 5", with(KR2Hard, 5)},
        {"medium 1", with(KR2Medium, 1)},   {"medium 2", with(KR2Medium, 2)},   {"medium 3", with(KR2Medium, 3)},
        {"special 1", with(KR2Special, 1)}, {"special 2", with(KR2Special, 2)}, {"special 3", with(KR2Special, 3)},
        {"pastel", with(KR2Pastel)},
    };
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}
