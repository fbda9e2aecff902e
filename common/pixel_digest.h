// A short digest of a picture's pixels, the same whichever door ran the
// effect (kr32, the browser page): it is taken over the pixels, not over a
// file's bytes, so the format a result is written in does not matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kr32app {

// 64-bit FNV-1a over the width and the height (four bytes each, least
// significant first), then every pixel's red, green, blue and alpha bytes,
// row by row from the top. `rgba` holds `height` rows `stride` bytes apart,
// four bytes a pixel in that order (alpha not premultiplied).
uint64_t pixel_digest(const uint8_t* rgba, int width, int height, std::ptrdiff_t stride);

// The same digest taken a row at a time, top first: no copy of the picture.
class PixelDigest {
public:
    PixelDigest(int width, int height);
    void add_row(const uint8_t* rgba);  // `width` pixels' four bytes
    uint64_t value() const { return h_; }

private:
    void byte(uint8_t b) { h_ = (h_ ^ b) * 0x100000001B3ull; }
    int width_;
    uint64_t h_ = 0xCBF29CE484222325ull;
};

// As printed: 16 lower-case hexadecimal digits.
std::string digest_text(uint64_t digest);

}  // namespace kr32app
