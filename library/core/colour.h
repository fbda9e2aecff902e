// Colour values 0x00BBGGRR: channels, building, the grey level.
#pragma once

#include <cstdint>

namespace kr32 {

inline constexpr uint32_t kInvalidColour = 0xFFFFFFFFu;

constexpr int32_t red(uint32_t c) { return static_cast<int32_t>(c & 255); }
constexpr int32_t green(uint32_t c) { return static_cast<int32_t>((c >> 8) & 255); }
constexpr int32_t blue(uint32_t c) { return static_cast<int32_t>((c >> 16) & 255); }

constexpr int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Keeps each channel's low 8 bits: 256 becomes 0 and -1 becomes 255.
constexpr uint32_t rgb(int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(r) & 255) | ((static_cast<uint32_t>(g) & 255) << 8) |
           ((static_cast<uint32_t>(b) & 255) << 16);
}

// The grey level (R + G + B) / 3, remainder discarded: 0..255. The sum s is
// divided as (s * 43691) >> 17, which vectorises as one multiplication and
// is exact for every sum up to 765 (checked below).
constexpr int32_t third(int32_t sum) { return (sum * 43691) >> 17; }
constexpr int32_t grey(uint32_t c) { return third(red(c) + green(c) + blue(c)); }

constexpr bool third_is_exact() {
    for (int32_t s = 0; s <= 765; ++s) {
        if (third(s) != s / 3) return false;
    }
    return true;
}
static_assert(third_is_exact());

}  // namespace kr32
