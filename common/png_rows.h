// A PNG decoded with libpng's row calls straight into 32-bit rows in the
// surfaces' layout (0x00BBGGRR: bytes red, green, blue, 0), the alpha, where
// the file has one, into a plane of its own, with no picture-sized buffer
// of its own. The pixels are those Qt's PNG codec gives for a file of 8 bits
// a sample or fewer (its grey levels, its palette rules, its colour of a
// grey made transparent by tRNS); a sample of 16 bits is rounded to the
// nearest of 8 bits, (v * 255 + 32767) / 65535, and the colour under any
// alpha is the file's own. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kr32app {

// A 16-bit sample rounded to the nearest 8-bit one: v / 257, rounded.
inline uint8_t eight_bits_of_16(uint32_t v) { return uint8_t((v * 255 + 32767) / 65535); }

class PngRows {
public:
    PngRows();
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Reads the signature and the chunks before the picture data (header,
    // palette, transparency, text, colour profile) from `file` at its
    // position, or from `size` bytes at `data`, which must outlive this.
    // False, with error() said, when libpng refuses it.
    bool open(std::FILE* file);
    bool open(const unsigned char* data, size_t size);

    int width() const;
    int height() const;
    // 16 bits a sample.
    bool deep() const;
    // How many pixels of a budget at four bytes a pixel one pixel counts
    // for as Qt's codec decodes it: two for 16 bits a sample (eight bytes),
    // but for grey without transparency (two bytes).
    int budget_weight() const;
    // Whether decode() takes the picture; a palette of more than 256
    // colours, or one colour for a picture of one bit a pixel, is not.
    bool decodable() const;
    // Whether the picture as read has an alpha channel, as Qt's codec
    // reads it: an alpha in the file, a tRNS colour (of grey, one that
    // names a level of its depth), a palette with an entry not opaque.
    bool has_alpha() const;

    // A text chunk: its key (Latin-1) and its text, UTF-8 for iTXt, else
    // Latin-1.
    struct Text {
        std::string key, value;
        bool utf8 = false;
    };
    // The text chunks before the picture data, in file order; after
    // decode(), those after it follow.
    const std::vector<Text>& texts() const { return texts_; }

    // The colour chunks, as libpng gives them.
    struct Colour {
        bool icc = false;
        std::string icc_name, icc_profile;
        int srgb_intent = -1;  // -1: no sRGB chunk
        double gamma = 0;      // 0: no gAMA
        bool chromaticities = false;
        double white_x = 0, white_y = 0, red_x = 0, red_y = 0, green_x = 0, green_y = 0, blue_x = 0, blue_y = 0;
    };
    const Colour& colour() const { return colour_; }

    // Decodes the picture into `rows`: row y at rows + y * stride (in
    // pixels), width() pixels each. The alpha goes to `alpha` (row y at
    // alpha + y * alpha_stride), or, where `alpha` is null, into each
    // word's top byte (bytes red, green, blue, alpha; 0 without alpha).
    // False, with error() said, when libpng stops at an error (the rows
    // then hold what was decoded before it).
    bool decode(uint32_t* rows, std::ptrdiff_t stride, uint8_t* alpha, std::ptrdiff_t alpha_stride);

    // libpng's warnings while reading.
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::string& error() const { return error_; }

private:
    friend struct PngHandlers;
    struct Decoder;
    bool read_header();
    void read_texts(bool at_end);
    std::unique_ptr<Decoder> d_;
    std::vector<Text> texts_;
    Colour colour_;
    std::vector<std::string> warnings_;
    std::string error_;
};

}  // namespace kr32app
