// Block transfers: raster operations, overlap, edges, stretching.
#include <gtest/gtest.h>

#include "support/surface.h"

using kr32::test::Picture;

namespace {

// These tests pin down BitBlt and StretchBlt pixel by pixel: raster operations, overlapping
// copies, blocks that leave a surface, mirroring, and the choice of source pixels when sizes
// differ. The BitBlt tests over all operations take their expected values from one table, directly
// for two surfaces and through model_blit for one surface copied onto itself. The StretchBlt tests
// begin with short rows worked out by hand, then run lists of sizes and modes through two routes
// that must give equal pixels.
struct RopCase {
    DWORD rop;
    // Takes and returns 24-bit colours. Inverting a source also sets the top byte, so the entries
    // that use ~s mask with 0xFFFFFF; a red source 0x0000FF inverted gives 0xFFFF00.
    uint32_t (*expect)(uint32_t s, uint32_t d);
};

const RopCase kRops[] = {
    {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
    {SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
    {MERGEPAINT, [](uint32_t s, uint32_t d) { return (~s | d) & 0xFFFFFF; }},
    {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
    {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s & 0xFFFFFF; }},
    {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
    {BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
    {WHITENESS, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
};

// What a transfer within one picture must give: every source pixel taken as
// it was before the call; destination pixels whose source lies outside stay.
std::vector<uint32_t> model_blit(const std::vector<uint32_t>& before, int32_t w, int32_t h, int32_t x, int32_t y,
                                 int32_t bw, int32_t bh, int32_t sx, int32_t sy, const RopCase& rop) {
    // Starting from a copy keeps every skipped pixel as it was. Both operands are later read from
    // `before`, so a pixel already written can't feed a later one, whatever the overlap.
    std::vector<uint32_t> after = before;
    for (int32_t j = 0; j < bh; ++j) {
        for (int32_t i = 0; i < bw; ++i) {
            const int32_t dx = x + i, dy = y + j, px = sx + i, py = sy + j;
            if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
            // The two fills read no source, so a source position outside the picture must not make
            // them skip a pixel.
            const bool uses_source = rop.rop != BLACKNESS && rop.rop != WHITENESS;
            if (uses_source && (px < 0 || py < 0 || px >= w || py >= h)) continue;
            const uint32_t s = uses_source ? before[size_t(py * w + px)] : 0;
            after[size_t(dy * w + dx)] = rop.expect(s, before[size_t(dy * w + dx)]);
        }
    }
    return after;
}

}  // namespace

TEST(BitBlt, EachRasterOperationBetweenTwoSurfaces) {
    for (const RopCase& rop : kRops) {
        SCOPED_TRACE(testing::Message() << std::hex << rop.rop);
        Picture src(5, 4), dest(5, 4);
        src.randomise(1);
        dest.randomise(2);
        const auto s = src.pixels(), d = dest.pixels();
        EXPECT_EQ(BitBlt(dest.dc(), 0, 0, 5, 4, src.dc(), 0, 0, rop.rop), 1);
        const auto out = dest.pixels();
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], rop.expect(s[i], d[i])) << i;
    }
}

TEST(BitBlt, InPlaceTakesTheSourceAsItWasForEveryShift) {
    // The 6 x 5 block starts at (1, 1), so shifts of -3 to 3 put its corner between (-2, -2) and
    // (4, 4). The extremes cross each edge of the 9 x 7 picture, testing clipping together with
    // overlap.
    const int32_t w = 9, h = 7;
    for (const RopCase& rop : kRops) {
        for (int32_t dy = -3; dy <= 3; ++dy) {
            for (int32_t dx = -3; dx <= 3; ++dx) {
                SCOPED_TRACE(testing::Message() << std::hex << rop.rop << std::dec << " shift " << dx << "," << dy);
                Picture p(w, h);
                p.randomise(uint32_t(dx * 31 + dy));
                const auto before = p.pixels();
                BitBlt(p.dc(), 1 + dx, 1 + dy, 6, 5, p.dc(), 1, 1, rop.rop);
                ASSERT_EQ(p.pixels(), model_blit(before, w, h, 1 + dx, 1 + dy, 6, 5, 1, 1, rop));
            }
        }
    }
}

TEST(BitBlt, SourceBeyondItsSurfaceLeavesTheDestination) {
    Picture src(4, 4), dest(8, 8);
    src.fill(0x000000FF);
    dest.fill(0x00FF0000);
    // Source block (2, 2)..(6, 6): only its upper-left 2 x 2 lies on the source.
    BitBlt(dest.dc(), 3, 3, 4, 4, src.dc(), 2, 2, SRCCOPY);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            // Destination (3, 3) reads source (2, 2) and (4, 4) reads (3, 3), the last pixel of
            // the 4 x 4 source. Column or row 5 would read source 4, which does not exist.
            const bool copied = x >= 3 && x < 5 && y >= 3 && y < 5;
            ASSERT_EQ(dest.at(x, y), copied ? 0x0000FFu : 0xFF0000u) << x << "," << y;
        }
    }
    // Negative source positions too.
    BitBlt(dest.dc(), 0, 0, 3, 3, src.dc(), -1, -2, NOTSRCCOPY);
    // The source starts at (-1, -2), so destination (0, 0) has no source pixel and stays blue.
    // Destination (1, 2) reads source (0, 0), and red 0x0000FF inverted is 0xFFFF00.
    EXPECT_EQ(dest.at(0, 0), 0xFF0000u);
    EXPECT_EQ(dest.at(1, 2), 0xFFFF00u);
}

TEST(BitBlt, BlacknessAndWhitenessFillTheWholeRectangle) {
    Picture p(6, 6);
    p.fill(0x00123456);
    BitBlt(p.dc(), 4, 4, 10, 10, 0, 0, 0, WHITENESS);
    // Clipped to columns and rows 0 and 1, since -2 + 4 = 2 is the exclusive edge. That leaves (2,
    // 2) with its old colour.
    BitBlt(p.dc(), -2, -2, 4, 4, 0, 0, 0, BLACKNESS);
    EXPECT_EQ(p.at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(p.at(4, 4), 0xFFFFFFu);
    EXPECT_EQ(p.at(1, 1), 0u);
    EXPECT_EQ(p.at(2, 2), 0x123456u);
}

TEST(StretchBlt, EnlargingPicksTheMeasuredSourceColumns) {
    // 3 -> 7: destination j takes source ceil((2j + 1) * 3 / 14) - 1.
    Picture src(3, 1), dest(7, 1);
    for (int32_t x = 0; x < 3; ++x) src.put(x, 0, uint32_t(x + 1));
    StretchBlt(dest.dc(), 0, 0, 7, 1, src.dc(), 0, 0, 3, 1, SRCCOPY);
    // Values are the source column plus 1. For j = 2, 5 * 3 / 14 is 1.07, rounded up to 2, less 1
    // gives column 1, so value 2; for j = 5, 33 / 14 is 2.36, giving column 2, so value 3.
    const uint32_t expect[] = {1, 1, 2, 2, 2, 3, 3};
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(dest.at(x, 0), expect[x]) << x;
}

TEST(StretchBlt, ShrinkingAndsTheSourcePixelsThatLandTogether) {
    // 5 -> 2: source s lands on ceil((2s + 1) * 2 / 10) - 1: 0,0,0 | 1,1.
    Picture src(5, 1), dest(2, 1);
    const uint32_t values[] = {0x0F0F0F, 0x0F00FF, 0xFFFF0F, 0x00F0F0, 0x3030FF};
    for (int32_t x = 0; x < 5; ++x) src.put(x, 0, values[x]);
    // No mode has been set yet, so this uses the default. Source 2 sits exactly on the boundary, 5
    // * 2 / 10 = 1, and goes to the lower column: 1 - 1 = 0.
    StretchBlt(dest.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 5, 1, SRCCOPY);
    EXPECT_EQ(dest.at(0, 0), 0x0F0F0Fu & 0x0F00FF & 0xFFFF0F);
    EXPECT_EQ(dest.at(1, 0), 0x00F0F0u & 0x3030FF);
    // The call returns the previous mode, which confirms that the ANDed result above came from
    // BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(dest.dc(), COLORONCOLOR), BLACKONWHITE);
    StretchBlt(dest.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 5, 1, SRCCOPY);
    // With COLORONCOLOR nothing is combined: the first source pixel of each run is kept, here
    // sources 0 and 3.
    EXPECT_EQ(dest.at(0, 0), 0x0F0F0Fu);
    EXPECT_EQ(dest.at(1, 0), 0x00F0F0u);
}

TEST(StretchBlt, NegativeWidthMirrorsAndOutsideSourceStays) {
    Picture src(4, 2), dest(6, 2);
    for (int32_t x = 0; x < 4; ++x) src.put(x, 0, uint32_t(x + 1)), src.put(x, 1, uint32_t(x + 11));
    dest.fill(0x777777);
    // Width -4 at x = 4 covers columns 1..4, mirrored.
    StretchBlt(dest.dc(), 4, 0, -4, 2, src.dc(), 0, 0, 4, 2, SRCCOPY);
    // Source column 0 lands on column 4 and source column 3 on column 1; columns 0 and 5 are
    // outside the rectangle.
    const uint32_t row0[] = {0x777777, 4, 3, 2, 1, 0x777777};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(dest.at(x, 0), row0[x]) << x;
    // The height is positive, so rows are not flipped: row 1 still comes from source row 1, whose
    // column 3 holds 14.
    EXPECT_EQ(dest.at(1, 1), 14u);
    // A source half outside: those destination pixels are left alone.
    dest.fill(0x777777);
    StretchBlt(dest.dc(), 0, 0, 6, 1, src.dc(), 2, 0, 3, 1, SRCCOPY);
    // Each of the source columns 2, 3 and 4 covers two destination pixels. Column 4 is past the
    // four-pixel source, so the last two stay grey.
    const uint32_t row[] = {3, 3, 4, 4, 0x777777, 0x777777};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(dest.at(x, 0), row[x]) << x;
}

TEST(StretchBlt, InPlaceReadsTheSourceAsItWas) {
    Picture p(8, 1);
    for (int32_t x = 0; x < 8; ++x) p.put(x, 0, uint32_t(x + 1));
    // Doubling the left half over the whole row.
    StretchBlt(p.dc(), 0, 0, 8, 1, p.dc(), 0, 0, 4, 1, SRCCOPY);
    // Reading the live row from left to right would fail: writing 1 to column 1 destroys the 2
    // that columns 2 and 3 still need.
    const uint32_t expect[] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(p.at(x, 0), expect[x]) << x;
}

TEST(StretchBlt, ShrinkingIntoAMirroredRowAndsEachRun) {
    // 7 -> 3 with a negative width: source s lands on ceil((2s + 1) * 3 / 14) - 1,
    // runs 0..1, 2..4, 5..6, on columns 3, 2, 1 (width -3 at x = 3, mirrored).
    Picture src(7, 2), dest(5, 2);
    uint32_t v[7];
    for (int32_t x = 0; x < 7; ++x) {
        // Each source clears its own pair of bits, x and x + 4, so an AND shows exactly which
        // sources took part. Sources 0 and 1 clear 0x33 and give 0xFFFFCC.
        v[x] = 0xFFFFFF ^ (0x11u << x);
        src.put(x, 0, v[x]);
        src.put(x, 1, 0xFFFFFF);
    }
    dest.fill(0x777777);
    StretchBlt(dest.dc(), 3, 0, -3, 2, src.dc(), 0, 0, 7, 2, SRCCOPY);
    EXPECT_EQ(dest.at(3, 0), v[0] & v[1]);
    EXPECT_EQ(dest.at(2, 0), v[2] & v[3] & v[4]);
    EXPECT_EQ(dest.at(1, 0), v[5] & v[6]);
    // Width -3 at x = 3 covers columns 1 to 3, so the columns on either side keep the grey.
    EXPECT_EQ(dest.at(0, 0), 0x777777u);
    EXPECT_EQ(dest.at(4, 0), 0x777777u);
}

TEST(StretchBlt, MemoryToMemoryMatchesTheGeneralPath) {
    // Between two memory surfaces the stretch has its own row loops (one
    // pick a pixel, repeated rows, halving); a window clipped to a rectangle
    // takes the general path, pixel by pixel. Both must agree.
    Picture src(40, 30);
    src.randomise(7);
    struct Case {
        int32_t x, y, w, h, sx, sy, sw, sh;
    };
    // Covers halving, halving in one direction, enlarging, uneven ratios, an odd source column,
    // mirroring, equal sizes, and rectangles that run past the 50 x 40 destination.
    const Case cases[] = {{0, 0, 20, 15, 0, 0, 40, 30},  {0, 0, 20, 30, 0, 0, 40, 30},   {0, 0, 60, 45, 0, 0, 40, 30},
                          {2, 1, 80, 30, 0, 0, 40, 30},  {0, 0, 13, 7, 3, 2, 37, 28},    {25, 0, -20, 15, 0, 0, 40, 30},
                          {0, 0, 19, 30, 1, 0, 38, 30},  {-5, -3, 70, 50, 0, 0, 40, 30}, {0, 0, 40, 30, 0, 0, 40, 30}};
    for (const Case& c : cases) {
        for (int32_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " from " << c.sw << "x" << c.sh << " mode " << mode);
            Picture memory(50, 40);
            memory.fill(0x777777);
            HWND window = CreateHostWindow(0, 0, 50, 40);
            // The rectangle is the whole window, so it hides no pixel and both destinations stay
            // comparable. The window owns the region afterwards.
            SetWindowRgn(window, CreateRectRgn(0, 0, 50, 40), 0);
            HDC dc = GetDC(window);
            // Gives the window the same grey as the memory picture, so pixels the stretch doesn't
            // reach also compare equal.
            BitBlt(dc, 0, 0, 50, 40, memory.dc(), 0, 0, SRCCOPY);
            // The stretch mode belongs to a device context, so each destination needs it set.
            SetStretchBltMode(memory.dc(), mode);
            SetStretchBltMode(dc, mode);
            StretchBlt(memory.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
            StretchBlt(dc, c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(memory.at(x, y), GetPixel(dc, x, y)) << x << "," << y;
            ReleaseDC(window, dc);
            DestroyHostWindow(window);
        }
    }
}

TEST(StretchBlt, OntoItselfMatchesAStretchFromACopy) {
    // A surface stretched onto itself takes its source as it was: the same
    // as stretching from a copy taken first. Shrinks with the source rows at
    // or below their destination rows are made row by row in place; the
    // others (enlarging, rows mirrored or read from above) take a snapshot.
    struct Case {
        int32_t x, y, w, h, sx, sy, sw, sh;
    };
    // {0, 4, 40, 26} as a source lies below its destination rows, while {0, 2, 40, 20} as a
    // destination starts below its source. Height -15 at y = 14 covers rows 0 to 14 upside down.
    const Case cases[] = {{0, 0, 20, 30, 0, 0, 40, 30},  {0, 0, 20, 15, 0, 0, 40, 30},  {0, 0, 40, 30, 0, 0, 40, 30},
                          {0, 0, 13, 7, 3, 2, 37, 28},   {5, 0, 30, 30, 0, 0, 40, 30},  {0, 0, 40, 20, 0, 4, 40, 26},
                          {0, 2, 40, 20, 0, 0, 40, 30},  {0, 0, 60, 45, 0, 0, 40, 30},  {0, 14, 20, -15, 0, 0, 40, 30},
                          {25, 0, -20, 15, 0, 0, 40, 30}};
    for (const Case& c : cases) {
        for (int32_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                            << c.sy << " " << c.sw << "x" << c.sh << " mode " << mode);
            // The shared seed makes all three pictures identical. `copy` is only read, so it
            // stands for the source as it was, while `itself` is read and overwritten by one call.
            Picture itself(40, 30), copied(40, 30), copy(40, 30);
            itself.randomise(9);
            copied.randomise(9);
            copy.randomise(9);
            SetStretchBltMode(itself.dc(), mode);
            SetStretchBltMode(copied.dc(), mode);
            StretchBlt(itself.dc(), c.x, c.y, c.w, c.h, itself.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
            StretchBlt(copied.dc(), c.x, c.y, c.w, c.h, copy.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
            ASSERT_EQ(itself.pixels(), copied.pixels());
        }
    }
}
