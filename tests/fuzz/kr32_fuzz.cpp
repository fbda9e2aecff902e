// kr32_fuzz: random calls of the 54 exports with every kind of handle and
// boundary integers and doubles, each call seeded by its case number so any
// one can be replayed. For each call it checks that no surface the call may
// not write has changed and that the call ends within a time limit.
//
//   kr32_fuzz [--seed S] [--calls N] [--first K] [--limit SECONDS] [--all]
//   kr32_fuzz --seed S --first K --calls 1 --verbose     # replay case K
//
// By default it leaves out the animations drawn on the screen with a pause
// between frames: every frame is drawn then, each over the whole screen, so
// such a call lasts as long as its frames and pauses ask (--all takes them too).
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "korel32.h"

namespace {

// A memory surface or a window the calls may be given, with its pixels.
struct Surface {
    std::string name;
    HDC dc = 0;
    HWND window = 0;  // for a window's surface
    int32_t width = 0, height = 0;

    // Read row by row through GetPixel. main() takes one such snapshot before a call and compares
    // it with another afterwards.
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out;
        out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    }
};

// The handles that calls may be given, made once for the whole run. reset() renews the contents
// for each case, so a case does not depend on the ones before it.
class Pool {
public:
    Pool() {
        // Two surfaces of the same size let a call have equal but separate source and destination.
        // The 1x1 and 300x2 ones test effects that look at neighbouring pixels where there are few
        // or none.
        for (auto [w, h] : {std::pair{16, 16}, {16, 16}, {37, 23}, {1, 1}, {300, 2}}) {
            Surface s{"memory " + std::to_string(w) + "x" + std::to_string(h), CreateCompatibleDC(0), 0, w, h};
            SelectObject(s.dc, CreateCompatibleBitmap(s.dc, w, h));
            surfaces.push_back(s);
        }
        // Records a window together with its DC, so the checks can read its pixels like those of a
        // memory surface.
        auto window = [&](const char* name, int32_t x, int32_t y, int32_t w, int32_t h, bool shaped) {
            const HWND hw = CreateHostWindow(x, y, w, h);
            if (shaped) SetWindowRgn(hw, CreateEllipticRgn(0, 0, w, h), 1);
            surfaces.push_back({name, GetDC(hw), hw, w, h});
        };
        window("window 16x16", 0, 0, 16, 16, false);
        window("shaped window 24x20", 30, 10, 24, 20, true);
        window("window 40x9 at 1000,760", 1000, 760, 40, 9, false);  // partly off the screen
        // No bitmap is selected into this DC, so it keeps the stock one it was created with.
        stock = CreateCompatibleDC(0);
        // Created and then destroyed, so the value was once a real handle but is valid no longer.
        // The window below is treated alike.
        stale = CreateCompatibleDC(0);
        DeleteDC(stale);
        stale_window = CreateHostWindow(0, 0, 8, 8);
        DestroyHostWindow(stale_window);
        screen = GetDC(0);
    }
    // Seeded pixels everywhere, and the windows' shapes as made.
    void reset(uint64_t seed) {
        // The pixels depend on the low 32 bits of the seed and nothing else, so a replayed case
        // starts from the same pictures.
        std::mt19937 rng(static_cast<uint32_t>(seed));
        // Three pixels in four get a random colour, and the rest are white or black in equal
        // parts, so the extreme values and exact matches occur often.
        for (const Surface& s : surfaces)
            for (int32_t y = 0; y < s.height; ++y)
                for (int32_t x = 0; x < s.width; ++x)
                    SetPixelV(s.dc, x, y, rng() % 4 ? rng() & 0xFFFFFF : (rng() % 2 ? 0xFFFFFF : 0));
        // An earlier KR2TrsptRgn call may have changed a window's region. Zero removes it from a
        // plain window. The shaped one is recognised by the start of its name, so that name must
        // agree with the constructor.
        for (const Surface& s : surfaces)
            if (s.window) SetWindowRgn(s.window, s.name.starts_with("shaped") ? CreateEllipticRgn(0, 0, s.width, s.height) : 0, 1);
    }
    std::vector<Surface> surfaces;
    HDC stock, stale, screen;
    HWND stale_window;
};

// The arguments of one call, drawn from the case's generator.
class Draw {
public:
    // Holds a reference to the pool, which therefore has to outlive it.
    Draw(const Pool& pool, uint64_t seed) : pool_(pool), rng_(seed) {}

    // Three of the eight outcomes pick a real surface. The others are null, deleted, made up,
    // without a bitmap of its own, or the screen.
    HDC dc() {
        const auto& s = pool_.surfaces;
        switch (rng_() % 8) {
            case 0: return 0;
            case 1: return pool_.stale;
            case 2: return static_cast<HDC>(rng_() % 2 ? 0x00ABCDEF : rng_());  // made up
            case 3: return pool_.stock;
            case 4: return pool_.screen;
            default: return s[rng_() % s.size()].dc;
        }
    }
    // Two of the five outcomes pick one of the pool's windows; the others are null, destroyed or
    // made up.
    HWND window() {
        switch (rng_() % 5) {
            case 0: return 0;
            case 1: return pool_.stale_window;
            case 2: return static_cast<HWND>(rng_());
            default: {
                std::vector<HWND> windows;
                for (const Surface& s : pool_.surfaces)
                    if (s.window) windows.push_back(s.window);
                return windows[rng_() % windows.size()];
            }
        }
    }
    // Coordinates, sizes and options: small values, the 16-bit edges, the
    // 32-bit edges and anything.
    int32_t integer() {
        // Some values matter by their low 16 bits: 65546 leaves 10 and -65535 leaves 1, so code
        // that cut them to 16 bits would see a small, plausible size.
        static constexpr int32_t kEdges[] = {0,     1,     -1,    2,     3,      5,      7,       16,
                                             100,   255,   256,   32767, 32768,  65534,  65535,   65536,
                                             65546, -2,    -65535, 7625, 962977371, INT32_MAX, INT32_MIN};
        // One draw in four is 0..39, two in four come from the edges, and one is any 32-bit value.
        switch (rng_() % 4) {
            case 0: return static_cast<int32_t>(rng_() % 40);
            case 1:
            case 2: return kEdges[rng_() % std::size(kEdges)];
            default: return static_cast<int32_t>(rng_());
        }
    }
    double decimal() {
        static constexpr double kEdges[] = {0,    1,    0.5,   1.5,   -1,   1e-9, 1e9,  65535, 65536, 0.001,
                                            30000, 2.5, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::denorm_min()};
        // Two draws in three take an edge value, among them NaN, the infinities, negative zero and
        // the smallest denormal.
        if (rng_() % 3) return kEdges[rng_() % std::size(kEdges)];
        // A number from 0 to 9.99 scaled by a power of two from -20 to 19, so sizes of very
        // different magnitude occur. Draws of 250 and 21 give 2.5 * 2 = 5.
        return std::ldexp(static_cast<double>(rng_() % 1000) / 100.0, static_cast<int>(rng_() % 40) - 20);
    }
    // One draw in three keeps all 32 bits, so the top byte of the colour may be set.
    COLORREF colour() { return rng_() % 3 ? static_cast<COLORREF>(rng_() & 0xFFFFFF) : static_cast<COLORREF>(rng_()); }

private:
    const Pool& pool_;
    // One generator supplies a call's arguments in turn. Adding, removing or reordering a draw
    // changes the ones after it, and case numbers noted earlier then replay as different calls.
    std::mt19937_64 rng_;
};

// What one call does: its text, whom it draws on, how to make it.
struct Call {
    std::string text;
    // may_change() goes by this handle, so it has to name the surface the export writes on, or be
    // zero if there is none.
    HDC dest = 0;
    HWND window = 0;  // KR2TrsptRgn's window, KR2ZSave's source window
    bool shapes_window = false;  // KR2TrsptRgn: the window's region, and so what its surface shows, may change
    bool paused_animation = false;  // an animation with a pause between its frames
    // Holds its arguments by value, because it runs on another thread after make_call() has
    // returned.
    std::function<int32_t()> run;
};

// Joins the texts with commas inside brackets: "1" and "2" give "(1, 2)".
std::string args(std::initializer_list<std::string> list) {
    std::string s;
    for (const std::string& a : list) s += (s.empty() ? "" : ", ") + a;
    return "(" + s + ")";
}
// Eight hexadecimal digits, so 255 reads 0x000000FF.
std::string h(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08" PRIX32, v);
    return b;
}
std::string n(int32_t v) { return std::to_string(v); }
// Seventeen significant digits are enough to get the same double back from the text.
std::string f(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// One call of export `e` (0..53, in the order of the ordinals).
Call make_call(int e, Draw& d) {
    Call c;
    // Drawn before the export is looked at, so even KR2TrsptRgn, which has no destination DC, uses
    // up this draw.
    const HDC dest = d.dc();
    c.dest = dest;
    using Rect6 = int32_t (*)(HDC, int32_t, int32_t, HDC, int32_t, int32_t);
    auto frame = [&](const char* name, auto fn, bool colour = false) {
        const HDC s = d.dc();
        // The draws are separate declarators, which are evaluated from left to right. Made inside
        // a function call's argument list they would have no fixed order, and a replay could
        // differ between compilers.
        const int32_t l = d.integer(), t = d.integer(), w = d.integer(), hh = d.integer();
        // An export that takes a colour gets it from colour(), and the text then shows it in
        // hexadecimal.
        const int32_t o = colour ? static_cast<int32_t>(d.colour()) : d.integer();
        c.text = std::string(name) + args({h(dest), n(l), n(t), h(s), n(w), n(hh), colour ? h(uint32_t(o)) : n(o)});
        c.run = [=] { return fn(dest, l, t, s, w, hh, o); };  // a colour's bits as they are
    };
    auto rect6 = [&](const char* name, Rect6 fn) {
        const HDC s = d.dc();
        const int32_t l = d.integer(), t = d.integer(), w = d.integer(), hh = d.integer();
        c.text = std::string(name) + args({h(dest), n(l), n(t), h(s), n(w), n(hh)});
        c.run = [=] { return fn(dest, l, t, s, w, hh); };
    };
    auto animation = [&](const char* name, decltype(&KR2Spin) fn) {
        const HDC s = d.dc();
        // The remainder keeps the sign of the number drawn, so num runs from -8 to 10 and covers
        // values below the valid ones too: -1 gives 0 and -9 gives -8.
        const int32_t w = d.integer(), hh = d.integer(), num = static_cast<int32_t>(1 + d.integer() % 10), speed = d.integer();
        c.text = std::string(name) + args({h(dest), h(s), n(w), n(hh), n(num), n(speed)});
        // main() uses this to leave out the paused animations when they go to the screen.
        c.paused_animation = speed > 0;
        c.run = [=] { return fn(dest, s, w, hh, num, speed); };
    };
    auto tiles = [&](const char* name, decltype(&KR2TileBmp) fn) {
        const HDC b = d.dc();
        const int32_t dw = d.integer(), dh = d.integer(), bw = d.integer(), bh = d.integer();
        c.text = std::string(name) + args({h(dest), n(dw), n(dh), h(b), n(bw), n(bh)});
        c.run = [=] { return fn(dest, dw, dh, b, bw, bh); };
    };
    auto fill = [&](const char* name, decltype(&KR2FillArea) fn) {
        const HDC b = d.dc();
        // As with the animations the remainder may be negative, so num runs from -2 to 4.
        const int32_t x = d.integer(), y = d.integer(), dw = d.integer(), dh = d.integer(), bw = d.integer(),
                      bh = d.integer(), num = static_cast<int32_t>(1 + d.integer() % 4);
        const COLORREF col = d.colour();
        c.text = std::string(name) + args({h(dest), n(x), n(y), n(dw), n(dh), h(b), n(bw), n(bh), h(col), n(num)});
        c.run = [=] { return fn(dest, x, y, dw, dh, b, bw, bh, col, num); };
    };
    switch (e) {
        case 0: frame("KR23DSystem", KR23DSystem); break;
        case 1: {
            const HDC b = d.dc();
            const int32_t x = d.integer(), y = d.integer(), w = d.integer(), hh = d.integer(), num = d.integer();
            c.text = "KR2Blend" + args({h(dest), n(x), n(y), h(b), n(w), n(hh), n(num)});
            c.run = [=] { return KR2Blend(dest, x, y, b, w, hh, num); };
            break;
        }
        case 2: frame("KR2Blur", KR2Blur); break;
        case 3: frame("KR2Contrast", KR2Contrast); break;
        case 4: frame("KR2Diffuse", KR2Diffuse); break;
        case 5: frame("KR2Emboss", KR2Emboss, true); break;
        case 6: frame("KR2Evanescent", KR2Evanescent); break;
        case 7: animation("KR2Explode", KR2Explode); break;
        case 8: frame("KR2Exposure", KR2Exposure); break;
        case 9: fill("KR2FillArea", KR2FillArea); break;
        case 10: fill("KR2FillColor", KR2FillColor); break;
        case 11: frame("KR2Filter", KR2Filter, true); break;
        case 12: {
            const HDC s = d.dc();
            // Kept small so that valid choices come up often, with negative ones among them: num
            // is -7..7 and mode -2..2.
            const int32_t l = d.integer(), t = d.integer(), w = d.integer(), hh = d.integer(),
                          num = static_cast<int32_t>(d.integer() % 8), mode = static_cast<int32_t>(d.integer() % 3);
            c.text = "KR2Flip" + args({h(dest), n(l), n(t), h(s), n(w), n(hh), n(num), n(mode)});
            c.run = [=] { return KR2Flip(dest, l, t, s, w, hh, num, mode); };
            break;
        }
        case 13: frame("KR2Ghost", KR2Ghost); break;
        case 14: {
            const int32_t w = d.integer(), hh = d.integer(), num = static_cast<int32_t>(d.integer() % 7);
            const COLORREF c1 = d.colour(), c2 = d.colour();
            c.text = "KR2Gradient" + args({h(dest), n(w), n(hh), h(c1), h(c2), n(num)});
            c.run = [=] { return KR2Gradient(dest, w, hh, c1, c2, num); };
            break;
        }
        case 15: frame("KR2GreyCol", KR2GreyCol); break;
        case 16: frame("KR2GreyScale", KR2GreyScale); break;
        case 17: frame("KR2Grid", KR2Grid); break;
        case 18: frame("KR2Hard", KR2Hard); break;
        case 19: rect6("KR2Invert", KR2Invert); break;
        case 20: frame("KR2Laser", KR2Laser); break;
        case 21: {
            const HDC s = d.dc();
            const int32_t x = d.integer(), y = d.integer(), mode = static_cast<int32_t>(d.integer() % 3),
                          ray = d.integer(), zoom = d.integer();
            c.text = "KR2Magnify" + args({h(dest), n(x), n(y), h(s), n(mode), n(ray), n(zoom)});
            c.run = [=] { return KR2Magnify(dest, x, y, s, mode, ray, zoom); };
            break;
        }
        case 22: frame("KR2Mask", KR2Mask, true); break;
        case 23: frame("KR2Medium", KR2Medium); break;
        case 24: {
            const HDC s = d.dc();
            const int32_t l = d.integer(), t = d.integer(), dw = d.integer(), dh = d.integer(), sw = d.integer(),
                          sh = d.integer(), num = d.integer();
            c.text = "KR2Mix" + args({h(dest), n(l), n(t), n(dw), n(dh), h(s), n(sw), n(sh), n(num)});
            c.run = [=] { return KR2Mix(dest, l, t, dw, dh, s, sw, sh, num); };
            break;
        }
        case 25: frame("KR2Monochrome", KR2Monochrome, true); break;
        case 26: frame("KR2Mosaic", KR2Mosaic); break;
        case 27: rect6("KR2Neon", KR2Neon); break;
        case 28: rect6("KR2Opalescent", KR2Opalescent); break;
        case 29: frame("KR2Outline", KR2Outline); break;
        case 30: frame("KR2Palette", KR2Palette); break;
        case 31: frame("KR2Papers", KR2Papers); break;
        case 32: rect6("KR2Pastel", KR2Pastel); break;
        case 33: frame("KR2Precious", KR2Precious); break;
        case 34: {
            const HDC s = d.dc();
            const int32_t l = d.integer(), t = d.integer(), dw = d.integer(), dh = d.integer(), sw = d.integer(),
                          sh = d.integer(), angle = d.integer(), num = static_cast<int32_t>(d.integer() % 4);
            c.text = "KR2RotBmp" + args({h(dest), n(l), n(t), n(dw), n(dh), h(s), n(sw), n(sh), n(angle), n(num)});
            c.run = [=] { return KR2RotBmp(dest, l, t, dw, dh, s, sw, sh, angle, num); };
            break;
        }
        case 35: {
            const HDC s = d.dc();
            const int32_t m = d.integer(), sw = d.integer(), sh = d.integer(), angle = d.integer();
            c.text = "KR2RotFrame" + args({h(dest), n(m), h(s), n(sw), n(sh), n(angle)});
            c.run = [=] { return KR2RotFrame(dest, m, s, sw, sh, angle); };
            break;
        }
        case 36: frame("KR2Sharp", KR2Sharp); break;
        case 37: frame("KR2Soften", KR2Soften); break;
        case 38: frame("KR2Solarize", KR2Solarize); break;
        case 39: frame("KR2Special", KR2Special); break;
        case 40: animation("KR2Spin", KR2Spin); break;
        case 41: {
            const int32_t x = d.integer(), y = d.integer(), num = d.integer();
            const COLORREF col = d.colour();
            c.text = "KR2SpotLight" + args({h(dest), n(x), n(y), n(num), h(col)});
            c.run = [=] { return KR2SpotLight(dest, x, y, num, col); };
            break;
        }
        case 42: {
            const HDC s = d.dc();
            const int32_t w = d.integer(), hh = d.integer();
            // The factors may be zero, negative, infinite or NaN.
            const double wf = d.decimal(), hf = d.decimal();
            c.text = "KR2Stretch" + args({h(dest), h(s), n(w), n(hh), f(wf), f(hf)});
            c.run = [=] { return KR2Stretch(dest, s, w, hh, wf, hf); };
            break;
        }
        case 43: tiles("KR2Texture", KR2Texture); break;
        case 44: tiles("KR2TileBmp", KR2TileBmp); break;
        case 45: {
            const HWND w = d.window();
            const int32_t sw = d.integer(), sh = d.integer(), num = static_cast<int32_t>(d.integer() % 4);
            const COLORREF col = d.colour();
            // The DC drawn at the top is not passed to this export. Clearing dest stops
            // may_change() from excusing a change to that surface.
            c.dest = 0, c.window = w, c.shapes_window = true;
            c.text = "KR2TrsptRgn" + args({h(w), n(sw), n(sh), h(col), n(num)});
            c.run = [=] { return KR2TrsptRgn(w, sw, sh, col, num); };
            break;
        }
        case 46: {
            const HDC s = d.dc();
            const int32_t l = d.integer(), t = d.integer(), w = d.integer(), hh = d.integer(), lux = d.integer(),
                          num = static_cast<int32_t>(d.integer() % 4);
            const COLORREF col = d.colour();
            c.text = "KR2TubeLight" + args({h(dest), n(l), n(t), h(s), n(w), n(hh), h(col), n(lux), n(num)});
            c.run = [=] { return KR2TubeLight(dest, l, t, s, w, hh, col, lux, num); };
            break;
        }
        case 47: frame("KR2ValRGB", KR2ValRGB); break;
        case 48: frame("KR2Wave", KR2Wave); break;
        case 49: rect6("KR2WebColors", KR2WebColors); break;
        case 50: animation("KR2Wipe", KR2Wipe); break;
        case 51: frame("KR2XRay", KR2XRay); break;
        case 52: {
            const HDC s = d.dc();
            const int32_t w = d.integer(), hh = d.integer();
            const double wf = d.decimal();
            c.text = "KR2Zoom" + args({h(dest), h(s), n(w), n(hh), f(wf)});
            c.run = [=] { return KR2Zoom(dest, s, w, hh, wf); };
            break;
        }
        default: {
            const HWND w = d.window();
            const int32_t x = d.integer(), y = d.integer(), sw = d.integer(), sh = d.integer();
            // The window is a source here and shapes_window stays false, so its surface must not
            // change unless dest is that surface or the screen.
            c.window = w;
            c.text = "KR2ZSave" + args({h(dest), h(w), n(x), n(y), n(sw), n(sh)});
            c.run = [=] { return KR2ZSave(dest, w, x, y, sw, sh); };
            break;
        }
    }
    return c;
}

// Whether a call may change `s`: the surface it draws on, on the screen
// every window, and a window it shapes.
bool may_change(const Call& c, const Surface& s, const Pool& pool) {
    if (c.shapes_window && s.window == c.window) return true;
    // With no destination, nothing beyond a shaped window may change.
    if (c.dest == 0) return false;
    if (c.dest == s.dc) return true;
    // Windows appear on the screen, so drawing there may alter them, while the memory surfaces
    // must stay as they were.
    return c.dest == pool.screen && s.window;
}

uint64_t case_seed(uint64_t seed, uint64_t k) {
    // Mixing gives neighbouring case numbers unrelated seeds, and the unsigned arithmetic wraps by
    // definition. The + 1 keeps seed 0 with case 0 away from the input 0, which these steps would
    // leave at 0.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + k + 1;  // splitmix64
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1, first = 0, calls = 1000;
    double limit = 10;
    bool all = false, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it. A missing value or one that is not a number
        // counts as 0, and forms such as 1e6 are accepted.
        auto value = [&] { return i + 1 < argc ? std::strtod(argv[++i], nullptr) : 0.0; };
        if (a == "--seed") seed = static_cast<uint64_t>(value());
        else if (a == "--calls") calls = static_cast<uint64_t>(value());
        else if (a == "--first") first = static_cast<uint64_t>(value());
        else if (a == "--limit") limit = value();
        else if (a == "--all") all = true;
        else if (a == "--verbose") verbose = true;
        else {
            std::fprintf(stderr, "usage: kr32_fuzz [--seed S] [--calls N] [--first K] [--limit SECONDS] [--all] [--verbose]\n");
            // Status 2 means a wrong command line, 1 a failing or endless call, and 0 a run
            // without failures.
            return 2;
        }
    }
    // Pauses are counted, not slept: an animation's frames come at once.
    SetSleepHook([](DWORD, void*) {}, nullptr);
    Pool pool;
    struct Slow {
        double seconds;
        uint64_t k;
        std::string text;
    };
    std::vector<Slow> slowest;
    int failures = 0;
    uint64_t made = 0, left_out = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t k = first; k < first + calls; ++k) {
        const uint64_t s = case_seed(seed, k);
        // Pixels and arguments both follow from s, so a case replays alone exactly as it ran among
        // others.
        pool.reset(s);
        Draw draw(pool, s);
        const int e = static_cast<int>(std::mt19937_64(s)() % 54);
        const Call c = make_call(e, draw);
        // Decided after the arguments are drawn, since the destination and the pause are known
        // just then. A case left out this way needs --all to be replayed too.
        if (!all && c.paused_animation && c.dest == pool.screen) {
            ++left_out;
            continue;
        }
        if (verbose) std::printf("case %" PRIu64 ": %s\n", k, c.text.c_str());
        // Every surface is recorded, including those the call may write on; may_change() sorts
        // them out afterwards.
        std::vector<std::vector<uint32_t>> before;
        for (const Surface& surface : pool.surfaces) before.push_back(surface.pixels());
        // A fresh thread for each call: random effects start alike on replay.
        auto done = std::async(std::launch::async, [&c] {
            // Timed inside the thread, so starting the thread is not counted.
            const auto t = std::chrono::steady_clock::now();
            const int32_t result = c.run();
            return std::pair{result, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count()};
        });
        if (done.wait_for(std::chrono::duration<double>(limit)) != std::future_status::ready) {
            std::printf("case %" PRIu64 " (seed %" PRIu64 "): %s still running after %.0f s\n", k, seed, c.text.c_str(), limit);
            // _Exit does not flush the standard streams, so without this the report could be lost.
            std::fflush(stdout);
            // Returning from main would not help: the destructor of a future made by std::async
            // waits for its thread, which is still in the call.
            std::_Exit(1);  // the call cannot be stopped
        }
        const auto [result, seconds] = done.get();
        ++made;
        slowest.push_back({seconds, k, c.text});
        // The list is sorted after each call and cut back to five, so the fastest of six drops
        // out.
        std::sort(slowest.begin(), slowest.end(), [](const Slow& a, const Slow& b) { return a.seconds > b.seconds; });
        if (slowest.size() > 5) slowest.pop_back();
        std::string faults;
        // Each export is expected to return 0 whatever it is given.
        if (result != 0) faults += " returned " + std::to_string(result) + ";";
        for (size_t i = 0; i < pool.surfaces.size(); ++i)
            if (!may_change(c, pool.surfaces[i], pool) && pool.surfaces[i].pixels() != before[i])
                faults += " wrote on " + pool.surfaces[i].name + ";";
        // Several faults in one call are printed on one line and counted as one failure.
        if (!faults.empty()) {
            ++failures;
            std::printf("case %" PRIu64 " (seed %" PRIu64 "): %s:%s\n", k, seed, c.text.c_str(), faults.c_str());
        }
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The count covers the calls made, while the range of cases also includes those left out.
    std::printf("%" PRIu64 " calls (cases %" PRIu64 "..%" PRIu64 ", seed %" PRIu64 ") in %.1f s, %d failing", made, first,
                first + calls - 1, seed, total, failures);
    if (left_out) std::printf("; %" PRIu64 " paused animations on the screen left out (--all takes them)", left_out);
    std::printf("\nslowest:\n");
    for (const Slow& s : slowest) std::printf("  %8.1f ms  case %" PRIu64 ": %s\n", s.seconds * 1000, s.k, s.text.c_str());
    return failures ? 1 : 0;
}
