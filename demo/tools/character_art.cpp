/*
 * Turns an image holding one sample pixel a cell into a picture built of glyphs. render_characters
 * averages a sample's channels to a grey value, picks a code for it, and copies that code's glyph
 * bits in the chosen ink. The woof modes take the code from fixed grey bands and repeat exactly.
 * The character modes go through ink_level, level_codes and a draw seeded by the clock, so the
 * same picture can come out with different characters.
 */
#include "character_art.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace kr32demo {

namespace {

constexpr uint8_t kGlyphs[256][8] = {
#include "cp437_font.inc"
};

struct Level {
    // Both ends are inclusive. The table covers 0 to 48 without gap or overlap; level_codes takes
    // the first match and answers an uncovered level with code 32.
    int first, last;  // ink levels
    std::vector<int> codes;
};

// From the brightest ink level (0) to the darkest (48).
const std::vector<Level>& levels() {
    static const std::vector<Level> table = {
        {0, 1, {32}},
        {2, 2, {250}},
        {3, 4, {7, 46, 126, 249}},
        {5, 5, {39, 44, 45, 47, 92, 94, 96}},
        {6, 6, {95, 124, 174, 175, 192, 196}},
        {7, 7, {40, 41, 60, 62, 105, 141, 217, 218, 231, 246, 253}},
        {8, 8, {22, 28, 58, 108, 139, 140, 161, 169, 170, 179, 191, 212, 241, 244, 245, 247, 248, 252}},
        {9, 9, {43, 59, 118, 193}},
        {10, 10, {33,  34,  49,  61,  63,  106, 114, 116, 120, 123, 125, 155,
                  168, 173, 188, 189, 190, 194, 195, 224, 229, 236, 239, 251}},
        {11, 11, {26, 27, 55, 73, 74, 76, 84, 89, 91, 93, 99, 102, 110, 115, 117, 180, 211, 213, 226, 230, 242, 243}},
        {12, 12, {19, 36, 107, 111, 121, 122, 148, 149, 154, 159, 162, 176, 183, 198, 200, 205, 208, 235, 238, 240}},
        {13, 13, {147, 24, 25, 29, 67, 86, 88, 90, 101, 104, 109, 129, 147, 151, 163, 164, 184, 197, 202, 207, 214}},
        {14, 14, {11, 38, 52, 70, 75, 97, 119, 135, 142, 150, 152, 153, 165, 167, 171, 181, 210, 237}},
        {15, 15, {12, 37, 42, 50, 51, 54, 57, 80, 83, 85, 112, 113, 128, 130, 137, 138, 172, 227, 228, 234}},
        {16, 16, {15, 16, 17, 21, 79, 98, 100, 103, 132, 133, 136, 156, 160, 186, 187, 209, 225, 232, 233, 254}},
        {17, 17, {53, 56, 72, 77, 78, 81, 127, 131, 145, 157, 158, 182, 185, 216}},
        {18, 18, {4, 6, 30, 31, 35, 65, 68, 69, 71, 82, 87, 144, 166, 199, 201}},
        {19, 19, {1, 5, 18, 20, 48, 134, 203, 204, 215}},
        {20, 20, {14, 64, 66, 206}},
        {21, 21, {3, 143, 146}},
        {22, 23, {23}},
        {24, 25, {177, 220, 221, 222, 223}},
        {26, 31, {2}},
        {32, 37, {178}},
        {38, 41, {8}},
        {42, 48, {219}},
    };
    return table;
}

// A uniform number in [0, 1) from a generator seeded with the clock's
// present tick: two draws within one tick give the same number.
double clock_seeded_uniform() {
    const auto tick = std::chrono::system_clock::now().time_since_epoch().count();
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(tick % 2147483647));
    // The extra 1.0 in the divisor keeps even the largest draw below 1.
    return (generator() - generator.min()) / (double(generator.max()) - generator.min() + 1.0);
}

}  // namespace

// Takes the bytes from the low end up: 0x00C08040 gives r 64, g 128 and b 192.
int Get_RGB_Values(COLORREF Col, int& r, int& g, int& b) {
    r = Col % 256;
    g = (Col / 256) % 256;
    b = (Col / 65536) % 256;
    return 0;
}

// The division truncates, so only 255 reaches level 0: 254 gives 48 - 47 = 1, and 128 gives 48 -
// 24 = 24.
int ink_level(int grey) { return std::clamp(48 - (grey * 48) / 255, 0, 48); }

const std::vector<int>& level_codes(int level) {
    for (const Level& l : levels())
        if (level >= l.first && level <= l.last) return l.codes;
    return levels().front().codes;
}

int Get_Ascii_Char(int Col, int& ascii) {
    const std::vector<int>& codes = level_codes(ink_level(Col));
    if (codes.size() == 1) {
        ascii = codes.front();
        return 0;
    }
    // Rounded to the nearest, halves to the even number: the first and the
    // last code come up half as often as the others.
    const double k = std::nearbyint(clock_seeded_uniform() * double(codes.size() - 1));
    // k lies between 0 and size - 1, so the index stays in range. At level 3, with four codes, a
    // draw of 0.6 gives 1.8, rounded to 2: code 126.
    ascii = codes[static_cast<size_t>(k)];
    return 0;
}

// Each limit belongs to the darker band: 112 gives 178, 113 gives 177. Even 255 gets code 250, not
// the blank.
int woof_code(int grey) {
    if (grey <= 64) return 219;
    if (grey <= 112) return 178;
    if (grey <= 160) return 177;
    if (grey <= 208) return 176;
    return 250;
}

const uint8_t* glyph(int code) { return kGlyphs[code & 0xFF]; }

QImage render_characters(const QImage& samples, int kCol) {
    const int columns = samples.width(), rows = samples.height();
    QImage out(columns * kCellWidth, rows * kCellHeight, QImage::Format_RGB32);
    // The image is null when there are no cells or its memory cannot be had, and then has no
    // pixels to write.
    if (out.isNull()) return out;
    out.fill(Qt::white);
    const bool coloured = kCol == kColouredCharacters || kCol == kColouredWoof;
    const bool woof = kCol == kBlackAndWhiteWoof || kCol == kColouredWoof;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRgb sample = samples.pixel(c, r);
            int red, green, blue;
            Get_RGB_Values(RGB(qRed(sample), qGreen(sample), qBlue(sample)), red, green, blue);
            const int grey = (red + green + blue) / 3;
            int code = 0;
            if (woof)
                code = woof_code(grey);
            else
                Get_Ascii_Char(grey, code);
            const QRgb ink = coloured ? (sample | 0xFF000000u) : qRgb(0, 0, 0);
            const uint8_t* rows_of_glyph = glyph(code);
            for (int y = 0; y < kCellHeight; ++y) {
                auto* line = reinterpret_cast<QRgb*>(out.scanLine(r * kCellHeight + y)) + c * kCellWidth;
                // Six columns test bits 7 to 2; the two lowest bits of a glyph row are not used.
                // Clear bits keep the white fill.
                for (int x = 0; x < kCellWidth; ++x)
                    if (rows_of_glyph[y] & (0x80 >> x)) line[x] = ink;
            }
        }
    }
    return out;
}

}  // namespace kr32demo
