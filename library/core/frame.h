// The rectangle of an effect's walk, from its 16-bit coordinates.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kr32 {

// Coordinates and sizes count through their low 16 bits, unsigned.
constexpr int32_t low16(int32_t v) { return static_cast<int32_t>(static_cast<uint16_t>(v)); }

// Columns [left, right) and rows [top, bottom).
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    // Shifted by (dx, dy); |dx|, |dy| <= 65535 and coordinates stay within
    // the 16-bit walk's range, so nothing overflows.
    Rect moved(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

inline Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The walk's rectangle. Its end is the 32-bit sum of the 16-bit start and
// size; 16-bit counters could never pass 65535, so the end is held there
// (no surface reaches that column anyway).
inline Rect walk_rect(int32_t left, int32_t top, int32_t width, int32_t height) {
    const int32_t l = low16(left), t = low16(top);
    return {l, t, std::min(l + low16(width), 65535), std::min(t + low16(height), 65535)};
}

}  // namespace kr32
