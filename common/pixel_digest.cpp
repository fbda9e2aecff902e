#include "pixel_digest.h"

#include <cstdio>

namespace kr32app {

namespace {

constexpr uint64_t kOffset = 0xCBF29CE484222325ull, kPrime = 0x100000001B3ull;

struct Fnv {
    uint64_t h = kOffset;
    void byte(uint8_t b) { h = (h ^ b) * kPrime; }
    void word(uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(w >> (8 * i)));
    }
};

}  // namespace

uint64_t pixel_digest(const uint8_t* rgba, int width, int height, std::ptrdiff_t stride) {
    Fnv f;
    f.word(uint32_t(width));
    f.word(uint32_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + std::ptrdiff_t(y) * stride;
        for (int i = 0; i < 4 * width; ++i) f.byte(row[i]);
    }
    return f.h;
}

std::string digest_text(uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

}  // namespace kr32app
