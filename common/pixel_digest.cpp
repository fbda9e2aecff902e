/*
 * Feeds a picture's size, then its rows, into one running hash, so that 2 by 8 and 4 by 4 pixels
 * do not hash the same bytes.
 */
#include "pixel_digest.h"

#include <cstdio>

namespace kr32app {

PixelDigest::PixelDigest(int width, int height) : width_(width) {
    for (const int n : {width, height})
        for (int i = 0; i < 4; ++i) byte(uint8_t(uint32_t(n) >> (8 * i)));
}

void PixelDigest::add_row(const uint8_t* rgba) {
    // Stops at the width: padding between rows stays out.
    for (int i = 0; i < 4 * width_; ++i) byte(rgba[i]);
}

uint64_t pixel_digest(const uint8_t* rgba, int width, int height, std::ptrdiff_t stride) {
    PixelDigest d(width, height);
    for (int y = 0; y < height; ++y) d.add_row(rgba + std::ptrdiff_t(y) * stride);
    return d.value();
}

std::string digest_text(uint64_t digest) {
    // Sixteen digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

}  // namespace kr32app
