// Character art: the picture redrawn as characters of a 6 x 8 raster font
// with the glyphs of code page 437, one character a cell, chosen by the
// cell's brightness.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "kr32_platform.h"

namespace kr32demo {

inline constexpr int kCellWidth = 6;
inline constexpr int kCellHeight = 8;

// Rendering modes: black-and-white characters or woof, coloured characters
// or woof.
inline constexpr int kBlackAndWhiteCharacters = 1;
inline constexpr int kBlackAndWhiteWoof = 4;
inline constexpr int kColouredCharacters = 0;
inline constexpr int kColouredWoof = 3;

// Red, green and blue of a colour value.
int Get_RGB_Values(COLORREF Col, int& r, int& g, int& b);
// A code of the grey value's ink level, drawn at random among the level's
// codes with the generator seeded anew from the clock.
int Get_Ascii_Char(int Col, int& ascii);
// The ink level of a grey value: 0 for the brightest, 48 for the darkest.
int ink_level(int grey);
// The codes listed for an ink level (147 twice at level 13).
const std::vector<int>& level_codes(int level);
// The shading character of a grey value.
int woof_code(int grey);

// The cells of `samples` (one pixel a cell) as characters, ink on white:
// black ink, or each cell's own colour when `coloured`.
QImage render_characters(const QImage& samples, int kCol);

// The glyph's eight rows, the leftmost pixel of a row in bit 7.
const uint8_t* glyph(int code);

}  // namespace kr32demo
