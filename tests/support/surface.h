// Test pictures on platform memory surfaces.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "kr32_platform.h"

namespace kr32::test {

// A memory surface holding a width x height bitmap, released at the end.
class Picture {
public:
    Picture(int32_t width, int32_t height)
        : width_(width), height_(height), dc_(CreateCompatibleDC(0)), bitmap_(CreateCompatibleBitmap(dc_, width, height)) {
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Picture() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        GetBitmapPixels(bitmap_, out.data(), out.size());
        return out;
    }
    void set_pixels(const std::vector<uint32_t>& in) { SetBitmapPixels(bitmap_, in.data(), in.size()); }
    void fill(uint32_t c) { set_pixels(std::vector<uint32_t>(static_cast<size_t>(width_) * static_cast<size_t>(height_), c)); }
    uint32_t at(int32_t x, int32_t y) const { return GetPixel(dc_, x, y); }
    void put(int32_t x, int32_t y, uint32_t c) { SetPixelV(dc_, x, y, c); }

    // Seeded random colours; every fourth pixel from a small palette, so
    // that equal colours and thresholds occur too.
    void randomise(uint32_t seed) {
        std::mt19937 rng(seed);
        static constexpr uint32_t kPalette[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x00FFFF, 0x404040};
        std::vector<uint32_t> p(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        for (auto& c : p) c = rng() % 4 == 0 ? kPalette[rng() % 8] : rng() & 0x00FFFFFF;
        set_pixels(p);
    }

private:
    int32_t width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_ = 0;
};

}  // namespace kr32::test
