// The cases both builds run, and how each export is called: the Linux
// build on our platform writes each case's result to a file, the Windows
// build runs the same calls on the real GDI and compares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korel32.h"

namespace kr32cases {

// Picture sizes: the picture (in place, or its copy the source), a second
// picture for the effects that take one.
constexpr int32_t kWidth = 23, kHeight = 17, kSecondWidth = 9, kSecondHeight = 7;

enum class Shape { RectNum, RectColor, Rect, Flip, TubeLight, Gradient, Fill, Blend, Mix, Tile, RotBmp, RotFrame,
                   Stretch, Zoom, SpotLight, Magnify, Animation };

struct Case {
    const char* name;
    Shape shape;
    int32_t a = 0, b = 0;  // the options: Num, a colour, an angle... by shape
    double f = 0, g = 0;   // Stretch and Zoom factors
};

// Every export but KR2TrsptRgn and KR2ZSave (they shape and read windows
// and the screen: window_cases below), each with a few option sets.
inline std::vector<Case> all_cases() {
    std::vector<Case> c;
    for (const char* name : {"KR23DSystem", "KR2Blur", "KR2Contrast", "KR2Diffuse", "KR2Evanescent", "KR2Exposure",
                             "KR2Ghost", "KR2GreyCol", "KR2GreyScale", "KR2Grid", "KR2Hard", "KR2Laser", "KR2Medium",
                             "KR2Mosaic", "KR2Outline", "KR2Palette", "KR2Papers", "KR2Precious", "KR2Sharp",
                             "KR2Soften", "KR2Solarize", "KR2Special", "KR2ValRGB", "KR2Wave", "KR2XRay"})
        for (int32_t num : {1, 2, 3, 5})
            c.push_back({name, Shape::RectNum, num});
    for (const char* name : {"KR2Emboss", "KR2Filter", "KR2Mask", "KR2Monochrome"})
        for (int32_t colour : {0x406080, 0xC0E0FF, 0x0000FF}) c.push_back({name, Shape::RectColor, colour});
    for (const char* name : {"KR2Invert", "KR2Neon", "KR2Opalescent", "KR2Pastel", "KR2WebColors"})
        c.push_back({name, Shape::Rect});
    for (int32_t num = 1; num <= 6; ++num)
        for (int32_t fill : {1, 2}) c.push_back({"KR2Flip", Shape::Flip, num, fill});
    for (int32_t num : {1, 2}) c.push_back({"KR2TubeLight", Shape::TubeLight, num, 60});
    for (int32_t num = 1; num <= 5; ++num) c.push_back({"KR2Gradient", Shape::Gradient, num});
    for (const char* name : {"KR2FillArea", "KR2FillColor"})
        for (int32_t num = 1; num <= 3; ++num) c.push_back({name, Shape::Fill, num});
    for (int32_t num : {0, 37, 100}) c.push_back({"KR2Blend", Shape::Blend, num});
    for (int32_t num : {1, 50, 100}) c.push_back({"KR2Mix", Shape::Mix, num});
    for (const char* name : {"KR2TileBmp", "KR2Texture"}) c.push_back({name, Shape::Tile});
    for (int32_t angle : {0, 30, 90, 215})
        for (int32_t num : {1, 2}) c.push_back({"KR2RotBmp", Shape::RotBmp, angle, num});
    for (int32_t angle : {0, 45, 300}) c.push_back({"KR2RotFrame", Shape::RotFrame, angle});
    c.push_back({"KR2Stretch", Shape::Stretch, 0, 0, 0.5, 1.0});
    c.push_back({"KR2Stretch", Shape::Stretch, 0, 0, 1.5, 0.7});
    c.push_back({"KR2Zoom", Shape::Zoom, 0, 0, 1.5});
    c.push_back({"KR2Zoom", Shape::Zoom, 0, 0, 0.4});
    for (int32_t num : {5, 12}) c.push_back({"KR2SpotLight", Shape::SpotLight, num, 0x80C0FF});
    for (int32_t zoom : {1, 3}) c.push_back({"KR2Magnify", Shape::Magnify, 0, zoom});
    for (const char* name : {"KR2Spin", "KR2Wipe", "KR2Explode"})
        for (int32_t num = 1; num <= 8; ++num) c.push_back({name, Shape::Animation, num});
    return c;
}

inline std::string case_label(const Case& c) {
    return std::string(c.name) + "(" + std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.f) +
           "," + std::to_string(c.g) + ")";
}

// One call: `dest` holds the picture, `copy` a copy of it, `second` the
// second picture. `find` gives the export by name.
template <class Find>
void run_case(const Case& c, HDC dest, HDC copy, HDC second, Find find) {
    void* f = find(c.name);
    if (!f) return;
    const int32_t w = kWidth, h = kHeight;
    switch (c.shape) {
        case Shape::RectNum: reinterpret_cast<decltype(&KR2Blur)>(f)(dest, 0, 0, dest, w, h, c.a); break;
        case Shape::RectColor: reinterpret_cast<decltype(&KR2Emboss)>(f)(dest, 0, 0, dest, w, h, COLORREF(c.a)); break;
        case Shape::Rect: reinterpret_cast<decltype(&KR2Invert)>(f)(dest, 0, 0, dest, w, h); break;
        case Shape::Flip: reinterpret_cast<decltype(&KR2Flip)>(f)(dest, 2, 1, dest, w - 4, h - 3, c.a, c.b); break;
        case Shape::TubeLight:
            reinterpret_cast<decltype(&KR2TubeLight)>(f)(dest, 0, 0, dest, w, h, 0x3080F0, c.b, c.a);
            break;
        case Shape::Gradient: reinterpret_cast<decltype(&KR2Gradient)>(f)(dest, w, h, 0x102030, 0xF0E0D0, c.a); break;
        case Shape::Fill:
            reinterpret_cast<decltype(&KR2FillArea)>(f)(dest, 5, 4, w, h, second, kSecondWidth, kSecondHeight, 0x00FF00,
                                                        c.a);
            break;
        case Shape::Blend:
            reinterpret_cast<decltype(&KR2Blend)>(f)(dest, 3, 2, second, kSecondWidth, kSecondHeight, c.a);
            break;
        case Shape::Mix:
            reinterpret_cast<decltype(&KR2Mix)>(f)(dest, 2, 3, 15, 11, second, kSecondWidth, kSecondHeight, c.a);
            break;
        case Shape::Tile: reinterpret_cast<decltype(&KR2TileBmp)>(f)(dest, w, h, second, 4, 3); break;
        case Shape::RotBmp: reinterpret_cast<decltype(&KR2RotBmp)>(f)(dest, 1, 1, w - 2, h - 2, copy, 15, 12, c.a, c.b); break;
        case Shape::RotFrame: reinterpret_cast<decltype(&KR2RotFrame)>(f)(dest, w, copy, 12, 9, c.a); break;
        case Shape::Stretch: reinterpret_cast<decltype(&KR2Stretch)>(f)(dest, copy, w, h, c.f, c.g); break;
        case Shape::Zoom: reinterpret_cast<decltype(&KR2Zoom)>(f)(dest, copy, w, h, c.f); break;
        case Shape::SpotLight: reinterpret_cast<decltype(&KR2SpotLight)>(f)(dest, 11, 8, c.a, COLORREF(c.b)); break;
        case Shape::Magnify: reinterpret_cast<decltype(&KR2Magnify)>(f)(dest, 11, 8, copy, c.a, 4, c.b); break;
        case Shape::Animation: reinterpret_cast<decltype(&KR2Spin)>(f)(dest, copy, w, h, c.a, 0); break;
    }
}

// Seeded pictures: mostly random colours, some from a small palette (so
// that equal colours, keys and thresholds occur).
inline std::vector<uint32_t> picture(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    static constexpr uint32_t kPalette[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    for (uint32_t& c : p) c = (next() >> 28) < 4 ? kPalette[(next() >> 24) % 6] : (next() >> 8);
    return p;
}

// The window cases: KR2TrsptRgn on a window showing a picture of three
// colours (the key colour in runs), KR2ZSave reading the screen over a
// window into a memory surface. Windows lie wholly on the screen.
struct WindowCase {
    const char* name;
    int32_t x, y, w, h;           // the window: client origin on the screen, size
    int32_t num = 0;              // KR2TrsptRgn's mode
    COLORREF color = 0;           // its key colour for mode 2
    int32_t pt_x = 0, pt_y = 0;   // KR2ZSave's point in the window
    int32_t save_w = 0, save_h = 0;
};
constexpr int32_t kSaveWidth = 200, kSaveHeight = 120;  // KR2ZSave's destination

inline std::vector<WindowCase> window_cases() {
    return {
        {"KR2TrsptRgn", 100, 50, 23, 17, 1},
        {"KR2TrsptRgn", 100, 50, 23, 17, 2, 0x0000FF},
        {"KR2TrsptRgn", 100, 50, 40, 30, 2, 0x000000},
        {"KR2TrsptRgn", 100, 50, 23, 17, 2, 0x123456},  // no key pixel: no region
        {"KR2TrsptRgn", 100, 50, 23, 17, 3},            // no key colour: no region
        {"KR2TrsptRgn", 0, 300, 1000, 6, 2, 0xFFFFFF},  // scans stop after column 800
        {"KR2ZSave", 100, 50, 60, 40, 0, 0, 3, 2, 40, 30},
        {"KR2ZSave", 100, 50, 60, 40, 0, 0, 0, 0, 60, 40},
    };
}

inline std::string window_case_label(const WindowCase& c) {
    return std::string(c.name) + "(window " + std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
           std::to_string(c.x) + "," + std::to_string(c.y) + ", " + std::to_string(c.num) + "," +
           std::to_string(c.color) + "," + std::to_string(c.pt_x) + "," + std::to_string(c.pt_y) + "," +
           std::to_string(c.save_w) + "," + std::to_string(c.save_h) + ")";
}

// Pixels of white, black and blue.
inline std::vector<uint32_t> three_colours(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t s = seed * 2654435761u + 7;
    static constexpr uint32_t kColours[] = {0xFFFFFF, 0x000000, 0x0000FF};
    for (uint32_t& c : p) c = kColours[((s = s * 1664525u + 1013904223u) >> 24) % 3];
    return p;
}

// Runs one window case. `host` opens a window showing a picture, lets it
// settle on the screen and closes it, in the platform's own way. The result:
// for KR2TrsptRgn, whether each pixel from (-1, -1) to (w, h) lies in the
// window's region (one value 2 when the window has no region); for KR2ZSave,
// the destination's pixels.
template <class Host, class Find>
std::vector<uint32_t> run_window_case(const WindowCase& c, uint32_t seed, Host& host, Find find) {
    std::vector<uint32_t> result;
    void* f = find(c.name);
    if (!f) return result;
    const HWND window = host.open(c.x, c.y, c.w, c.h, three_colours(c.w, c.h, seed));
    if (std::string(c.name) == "KR2TrsptRgn") {
        reinterpret_cast<decltype(&KR2TrsptRgn)>(f)(window, c.w, c.h, c.color, c.num);
        host.settle();
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(window, region) == RGN_ERROR) {
            result.push_back(2);
        } else {
            for (int32_t y = -1; y <= c.h; ++y)
                for (int32_t x = -1; x <= c.w; ++x) result.push_back(PtInRegion(region, x, y) ? 1 : 0);
        }
        DeleteObject(region);
    } else {
        HDC screen = GetDC(0);
        HDC dest = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kSaveWidth, kSaveHeight);
        ReleaseDC(0, screen);
        HGDIOBJ previous = SelectObject(dest, bitmap);
        const std::vector<uint32_t> p = picture(kSaveWidth, kSaveHeight, seed);
        for (int32_t y = 0; y < kSaveHeight; ++y)
            for (int32_t x = 0; x < kSaveWidth; ++x) SetPixelV(dest, x, y, p[size_t(y) * kSaveWidth + size_t(x)]);
        reinterpret_cast<decltype(&KR2ZSave)>(f)(dest, window, c.pt_x, c.pt_y, c.save_w, c.save_h);
        for (int32_t y = 0; y < kSaveHeight; ++y)
            for (int32_t x = 0; x < kSaveWidth; ++x) result.push_back(GetPixel(dest, x, y));
        SelectObject(dest, previous);
        DeleteDC(dest);
        DeleteObject(bitmap);
    }
    host.close(window);
    return result;
}

}  // namespace kr32cases
