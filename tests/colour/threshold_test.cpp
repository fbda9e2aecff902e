// KR23DSystem and KR2Mask.
#include <gtest/gtest.h>

#include "korel32.h"
#include "support/effects.h"

using kr32::test::one_pixel;
using kr32::test::Picture;
using kr32::test::with;

namespace {

// Distinct interface colours for the length of a test.
class ThreeD : public testing::Test {
protected:
    // Three different values tell the bands apart, and equal bytes within each make channel order
    // irrelevant.
    static constexpr COLORREF kFace = 0x010101, kShadow = 0x020202, kHighlight = 0x030303;
    void SetUp() override {
        // The old colours must be read before SetSysColors replaces them, and in the order of
        // kElements, because TearDown writes them back through that same array.
        saved_[0] = GetSysColor(COLOR_BTNFACE);
        saved_[1] = GetSysColor(COLOR_BTNSHADOW);
        saved_[2] = GetSysColor(COLOR_BTNHIGHLIGHT);
        const COLORREF mine[] = {kFace, kShadow, kHighlight};
        SetSysColors(3, kElements, mine);
    }
    // Runs after a failed assertion too, so changed interface colours do not reach later tests.
    void TearDown() override { SetSysColors(3, kElements, saved_); }

private:
    static constexpr int32_t kElements[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    COLORREF saved_[3] = {};
};

}  // namespace

TEST_F(ThreeD, BandsOfTheWholeColourValue) {
    struct Case {
        uint32_t value;
        COLORREF mode1, mode2;
    };
    // The packed value is compared as one number: up to 2000000 is the low band, up to 10000000
    // the middle one, anything above the high one. Blue sits in the top byte and decides nearly
    // alone: full red is 255 and full green 65280, both low, while full blue is 16711680. A blue
    // of 31 leaves the low band (31 * 65536 = 2031616) and one of 153 reaches the high band.
    const Case cases[] = {
        {2000000, kShadow, kHighlight},  {2000001, kFace, kShadow},     {10000000, kFace, kShadow},
        {10000001, kHighlight, kFace},   {0xFFFFFF, kHighlight, kFace}, {0x0000FF, kShadow, kHighlight},
        {0x00FF00, kShadow, kHighlight}, {0xFF0000, kHighlight, kFace}, {0, kShadow, kHighlight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one_pixel(with(KR23DSystem, 1), c.value), c.mode1) << c.value;
        EXPECT_EQ(one_pixel(with(KR23DSystem, 2), c.value), c.mode2) << c.value;
    }
}

TEST_F(ThreeD, ResultStartsAtTheDestinationsOrigin) {
    Picture src(16, 24), dest(16, 24);
    src.fill(0xFFFFFF);
    dest.fill(0x777777);
    // Left and top select where the source is read, not where the result lands: the 3 by 2 block
    // appears at (0, 0) and the pixel at (10, 20) keeps its fill.
    KR23DSystem(dest.dc(), 10, 20, src.dc(), 3, 2, 1);
    EXPECT_EQ(dest.at(0, 0), kHighlight);
    EXPECT_EQ(dest.at(2, 1), kHighlight);
    EXPECT_EQ(dest.at(3, 0), 0x777777u);
    EXPECT_EQ(dest.at(10, 20), 0x777777u);
    // Reads beyond the source are the invalid colour: the high band.
    KR23DSystem(dest.dc(), 15, 0, src.dc(), 2, 1, 2);
    EXPECT_EQ(dest.at(1, 0), kFace);
}

TEST_F(ThreeD, OtherModesDrawNothing) {
    for (int32_t num : {0, 3}) {
        Picture p(4, 4);
        p.randomise(1);
        const auto before = p.pixels();
        KR23DSystem(p.dc(), 0, 0, p.dc(), 4, 4, num);
        EXPECT_EQ(p.pixels(), before);
    }
}

TEST_F(ThreeD, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {{"3d 1", with(KR23DSystem, 1)}, {"3d 2", with(KR23DSystem, 2)}};
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
}

TEST(Mask, PaintsAllButTheBackgroundOfPixelOneOne) {
    Picture p(4, 3);
    p.fill(0x00ABCDEF);
    p.put(3, 2, 0x000001);
    p.put(0, 0, 0x000002);
    // The key is the source colour at (1, 1), here 0xABCDEF. Pixels equal to it are skipped and
    // the two odd ones are painted, with the top byte of the given colour dropped.
    KR2Mask(p.dc(), 0, 0, p.dc(), 4, 3, 0xFF123456u);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool painted = (x == 3 && y == 2) || (x == 0 && y == 0);
            EXPECT_EQ(p.at(x, y), painted ? 0x123456u : 0xABCDEFu) << x << "," << y;
        }
}

TEST(Mask, AllBackgroundWritesNothingAndOutsideIsPainted) {
    Picture src(3, 3), dest(5, 3);
    src.fill(0x202020);
    dest.fill(0x777777);
    KR2Mask(dest.dc(), 0, 0, src.dc(), 3, 3, 0x0000FF);
    EXPECT_EQ(dest.pixels(), std::vector<uint32_t>(15, 0x777777));
    // Columns 3 and 4 lie beyond the source. The invalid colour differs from the key 0x202020, so
    // they are painted, while the matching pixels keep the destination's fill.
    KR2Mask(dest.dc(), 0, 0, src.dc(), 5, 3, 0x0000FF);
    EXPECT_EQ(dest.at(2, 2), 0x777777u);
    EXPECT_EQ(dest.at(3, 0), 0x0000FFu) << "outside the source reads as the invalid colour";
    // A source without a pixel (1, 1): the key is the invalid colour too.
    Picture tiny(1, 1), out(3, 1);
    out.fill(0x777777);
    // With the key itself invalid the roles turn round: the one real pixel differs and is painted,
    // and the outside columns match and are left alone.
    KR2Mask(out.dc(), 0, 0, tiny.dc(), 3, 1, 0x0000FF);
    EXPECT_EQ(out.at(0, 0), 0x0000FFu);
    EXPECT_EQ(out.at(2, 0), 0x777777u);
}

TEST(Mask, FrameRulesAndFastPaths) {
    const std::vector<kr32::test::NamedEffect> effects = {{"mask", with(KR2Mask, 0x00FF00FFu)},
                                                          {"mask, top byte", with(KR2Mask, 0xFF00FF00u)}};
    kr32::test::expect_frame_rules(effects);
    kr32::test::expect_fast_matches_reference(effects);
    // A picture mostly of the key colour, so that both branches run.
    Picture fast(9, 7), slow(9, 7);
    for (Picture* p : {&fast, &slow}) {
        p->fill(0x445566);
        p->put(4, 4, 0x000001);
        p->put(8, 0, 0x000002);
    }
    // The 9 by 9 area starts at (2, 2) in a 9 by 7 picture, so it runs past the right and bottom
    // edges. (4, 4) is inside and painted; (8, 0) lies above the area and keeps its odd colour.
    KR2Mask(fast.dc(), 2, 2, fast.dc(), 9, 9, 0x00FF00FF);
    kr32::test::on_reference_path([&] { KR2Mask(slow.dc(), 2, 2, slow.dc(), 9, 9, 0x00FF00FF); });
    EXPECT_EQ(fast.pixels(), slow.pixels());
    EXPECT_EQ(fast.at(4, 4), 0xFF00FFu);
    EXPECT_EQ(fast.at(8, 0), 0x000002u);
}
