// Flood fill: 4-connected areas painted with the surface's brush.
#include <gtest/gtest.h>

#include "support/surface.h"

using kr32::test::Picture;

namespace {

// '.' white, '#' black; returns the picture's rows after filling from (x, y).
std::vector<std::string> fill(std::vector<std::string> rows, int32_t x, int32_t y, BOOL* result, COLORREF brush_colour = 0xFF) {
    // The width comes from the first row alone, so the rows must be non-empty and of one length.
    Picture p(int32_t(rows[0].size()), int32_t(rows.size()));
    for (int32_t j = 0; j < p.height(); ++j)
        for (int32_t i = 0; i < p.width(); ++i) p.put(i, j, rows[size_t(j)][size_t(i)] == '#' ? 0 : 0xFFFFFF);
    HBRUSH brush = CreateSolidBrush(brush_colour);
    // The old brush is kept and put back so the new one is free when it is deleted. The seed
    // colour given to the fill is read from the picture itself, so an inside seed always matches.
    HGDIOBJ old = SelectObject(p.dc(), brush);
    *result = ExtFloodFill(p.dc(), x, y, GetPixel(p.dc(), x, y), FLOODFILLSURFACE);
    SelectObject(p.dc(), old);
    EXPECT_EQ(DeleteObject(brush), 1);
    for (int32_t j = 0; j < p.height(); ++j)
        for (int32_t i = 0; i < p.width(); ++i) {
            const uint32_t c = p.at(i, j);
            // Any colour but black and white becomes 'o', so the default brush 0xFF shows as 'o'
            // and a white brush would leave only '.'.
            rows[size_t(j)][size_t(i)] = c == 0 ? '#' : c == 0xFFFFFF ? '.' : 'o';
        }
    return rows;
}

}  // namespace

TEST(FloodFill, FillsTheFourConnectedAreaOnly) {
    BOOL ok = 0;
    const auto out = fill({"..#..",
                           ".#.#.",
                           "#...#",
                           ".#.#.",
                           "..#.."},
                          2, 2, &ok);
    EXPECT_EQ(ok, 1);
    // The centre diamond is filled; the corners touch it only diagonally.
    EXPECT_EQ(out, (std::vector<std::string>{"..#..", ".#o#.", "#ooo#", ".#o#.", "..#.."}));
}

TEST(FloodFill, ReachesAroundBends) {
    BOOL ok = 0;
    // The only way out of the bottom left corner runs up column 0, down column 2, then up column 4
    // to the top row.
    const auto out = fill({".....",
                           "####.",
                           "...#.",
                           ".#.#.",
                           ".#..."},
                          0, 4, &ok);
    EXPECT_EQ(out, (std::vector<std::string>{"ooooo", "####o", "ooo#o", "o#o#o", "o#ooo"}));
}

TEST(FloodFill, SeedOutsideOrOfAnotherColourPaintsNothing) {
    Picture p(3, 3);
    // Colour 0 would match this black picture, so only the position can make the call fail.
    EXPECT_EQ(ExtFloodFill(p.dc(), 5, 5, 0, FLOODFILLSURFACE), 0);
    EXPECT_EQ(ExtFloodFill(p.dc(), 1, 1, 0x123456, FLOODFILLSURFACE), 0);
    EXPECT_EQ(ExtFloodFill(p.dc(), 1, 1, 0, FLOODFILLBORDER), 0);
    for (uint32_t c : p.pixels()) EXPECT_EQ(c, 0u);
}

TEST(FloodFill, BrushOfTheSeedColourSucceedsWithoutChange) {
    BOOL ok = 0;
    // Here painted pixels look the same as unpainted ones, so colour alone can't tell the fill
    // where it has been.
    const auto out = fill({"..", "#."}, 0, 0, &ok, 0xFFFFFF);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(out, (std::vector<std::string>{"..", "#."}));
}
