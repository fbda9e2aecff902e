// Every export with sizes 65535 and every kind of handle in each of its
// handle places: null, stale, made up, a surface still on its stock bitmap,
// the screen, a window shaped as an ellipse, and the destination itself as
// source or second picture. Whatever the call gets, its time and memory
// must follow its surfaces (16 x 16 here, the screen at most). Shared by
// the tests (each call returns 0 and leaves what it may not write alone)
// and the benchmarks (time per call).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kr32_platform.h"
#include "korel32.h"

namespace kr32::test {

// Builds a table of calls in which one handle at a time is replaced by an unusual one.
// hostile_exports binds the options of each export and leaves its handles open, HostileHandles
// creates the surfaces and windows, and hostile_cases pairs each export with the places and kinds
// that make sense for it. To run a case, pass its place and kind to HostileHandles::with and give
// the result to the export's call. The cases point into the vector of exports, so that vector must
// outlive them, and reset between calls gives each one the same starting pixels and window
// regions.
enum class HandleKind { Surface, Null, Stale, MadeUp, StockBitmap, Screen, ShapedWindow, Destination };

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The last return serves only values outside the enumeration.
inline const char* kind_name(HandleKind k) {
    switch (k) {
        case HandleKind::Surface: return "16x16";
        case HandleKind::Null: return "null";
        case HandleKind::Stale: return "stale";
        case HandleKind::MadeUp: return "made-up";
        case HandleKind::StockBitmap: return "stock-bitmap";
        case HandleKind::Screen: return "screen";
        case HandleKind::ShapedWindow: return "shaped-window";
        case HandleKind::Destination: return "the-destination";
    }
    return "";
}

// The handles of one call: the destination, a source, a second picture
// (bitmap, tile) and a window.
struct CallHandles {
    // Borrowed handles: nothing here releases them, and a call uses just the members that its
    // export's places name.
    HDC dest, src, second;
    HWND window;
};

// Where an export takes handles.
enum Place : unsigned { kDest = 1, kSrc = 2, kSecond = 4, kWindow = 8 };

// An export with everything bound but its handles. The name carries the option, so that two
// entries for one export can be told apart in a report.
struct HostileExport {
    std::string name;  // the export and its options
    // Place bits joined with |, which yields a plain unsigned. They must match the members that
    // call reads: a place left out here is never varied by hostile_cases.
    unsigned places;
    std::function<int32_t(const CallHandles&)> call;
};

// The exports, each with option sets that make it work hardest (the
// smallest blocks and steps, the largest radii and shifts).
inline std::vector<HostileExport> hostile_exports() {
    // The largest size that fits in 16 bits. One more would not be harder but empty, since frame
    // sizes count through their low 16 bits and 65536 becomes 0.
    constexpr int32_t N = 65535;
    std::vector<HostileExport> e;
    // Adds one entry per option for exports that take a frame and a single number. The stored
    // lambda copies f and o, because both are gone by the time it is called.
    auto frame = [&](const char* name, auto f, std::vector<int32_t> options) {
        for (int32_t o : options)
            e.push_back({std::string(name) + "(" + std::to_string(o) + ")", kDest | kSrc,
                         [f, o](const CallHandles& h) { return f(h.dest, 0, 0, h.src, N, N, o); }});
    };
    frame("KR23DSystem", KR23DSystem, {1});
    // The options cover both signs at full size as well as 1, so a loop bounded by the option
    // instead of the surface would show in the time.
    frame("KR2Blur", KR2Blur, {1, -N, N});
    frame("KR2Contrast", KR2Contrast, {150});
    frame("KR2Diffuse", KR2Diffuse, {1, -N});
    frame("KR2Emboss", KR2Emboss, {0x808080});
    frame("KR2Evanescent", KR2Evanescent, {50});
    frame("KR2Exposure", KR2Exposure, {150});
    frame("KR2Filter", KR2Filter, {0x406080});
    frame("KR2Ghost", KR2Ghost, {2});
    frame("KR2GreyCol", KR2GreyCol, {1});
    frame("KR2GreyScale", KR2GreyScale, {4});
    frame("KR2Grid", KR2Grid, {1, 2, N});
    frame("KR2Hard", KR2Hard, {1});
    frame("KR2Laser", KR2Laser, {1, N});
    frame("KR2Mask", KR2Mask, {0xFF});
    frame("KR2Medium", KR2Medium, {3});
    frame("KR2Monochrome", KR2Monochrome, {0xC0E0FF});
    frame("KR2Mosaic", KR2Mosaic, {1, 2, N});
    frame("KR2Outline", KR2Outline, {1});
    frame("KR2Palette", KR2Palette, {3});
    frame("KR2Papers", KR2Papers, {1, -1, N});
    frame("KR2Precious", KR2Precious, {3});
    frame("KR2Sharp", KR2Sharp, {2});
    frame("KR2Soften", KR2Soften, {2});
    frame("KR2Solarize", KR2Solarize, {2});
    frame("KR2Special", KR2Special, {1});
    frame("KR2ValRGB", KR2ValRGB, {4});
    frame("KR2Wave", KR2Wave, {1, N});
    frame("KR2XRay", KR2XRay, {1});
    using Rect6 = int32_t (*)(HDC, int32_t, int32_t, HDC, int32_t, int32_t);
    // The first pair spells out its type and the braces after it take theirs from it. Rect6 makes
    // each element a plain function pointer, which the lambda can copy.
    for (auto [name, f] : {std::pair<const char*, Rect6>{"KR2Invert", KR2Invert}, {"KR2Neon", KR2Neon},
                           {"KR2Opalescent", KR2Opalescent}, {"KR2Pastel", KR2Pastel}, {"KR2WebColors", KR2WebColors}})
        e.push_back({name, kDest | kSrc, [f](const CallHandles& h) { return f(h.dest, 0, 0, h.src, N, N); }});
    for (int32_t num = 1; num <= 6; ++num)
        e.push_back({"KR2Flip(" + std::to_string(num) + ")", kDest | kSrc,
                     [num](const CallHandles& h) { return KR2Flip(h.dest, 0, 0, h.src, N, N, num, 2); }});
    // Both drawing modes, with the largest light, 65535, which is far more than the steps across a
    // 16-pixel row can use up.
    for (int32_t num : {1, 2})
        e.push_back({"KR2TubeLight(" + std::to_string(num) + ")", kDest | kSrc, [num](const CallHandles& h) {
                         return KR2TubeLight(h.dest, 0, 0, h.src, N, N, 0x3080F0, N, num);
                     }});
    // There is no source to vary, so only the destination place is marked.
    for (int32_t num = 1; num <= 5; ++num)
        e.push_back({"KR2Gradient(" + std::to_string(num) + ")", kDest,
                     [num](const CallHandles& h) { return KR2Gradient(h.dest, N, N, 0x102030, 0xF0E0D0, num); }});
    using Fill = decltype(&KR2FillArea);
    // The two exports share one signature, so one lambda serves both. Their other picture travels
    // in second, and the mask says kSecond to match.
    for (auto [name, f] : {std::pair<const char*, Fill>{"KR2FillArea", KR2FillArea}, {"KR2FillColor", KR2FillColor}})
        for (int32_t num = 1; num <= 3; ++num)
            e.push_back({std::string(name) + "(" + std::to_string(num) + ")", kDest | kSecond,
                         [f, num](const CallHandles& h) { return f(h.dest, 3, 3, N, N, h.second, N, N, 0x00FF00, num); }});
    // The picture stands where frame effects have their source, but it is read from second, so the
    // mask must name kSecond and not kSrc.
    e.push_back({"KR2Blend", kDest | kSecond, [](const CallHandles& h) { return KR2Blend(h.dest, 0, 0, h.second, N, N, 50); }});
    e.push_back({"KR2Mix", kDest | kSecond,
                 [](const CallHandles& h) { return KR2Mix(h.dest, 0, 0, N, N, h.second, N, N, 50); }});
    using Tiles = decltype(&KR2TileBmp);
    for (auto [name, f] : {std::pair<const char*, Tiles>{"KR2TileBmp", KR2TileBmp}, {"KR2Texture", KR2Texture}})
        e.push_back({name, kDest | kSecond, [f](const CallHandles& h) { return f(h.dest, N, N, h.second, 1, 1); }});
    for (int32_t angle : {30, 90})
        e.push_back({"KR2RotBmp(" + std::to_string(angle) + ")", kDest | kSrc, [angle](const CallHandles& h) {
                         return KR2RotBmp(h.dest, 0, 0, N, N, h.src, N, N, angle, 1);
                     }});
    e.push_back({"KR2RotFrame", kDest | kSrc, [](const CallHandles& h) { return KR2RotFrame(h.dest, N, h.src, N, N, 30); }});
    e.push_back({"KR2Stretch", kDest | kSrc,
                 [](const CallHandles& h) { return KR2Stretch(h.dest, h.src, N, N, 1.0, 1.0); }});
    e.push_back({"KR2Zoom", kDest | kSrc, [](const CallHandles& h) { return KR2Zoom(h.dest, h.src, N, N, 1.0); }});
    // The centre lies far outside a 16 x 16 surface while the radius reaches across all of it. The
    // radius squared is about 9.27 * 10^17, which needs 64-bit arithmetic.
    e.push_back({"KR2SpotLight", kDest,
                 [](const CallHandles& h) { return KR2SpotLight(h.dest, 7625, 7625, 962977371, 0x80C0FF); }});
    e.push_back({"KR2Magnify", kDest | kSrc,
                 [](const CallHandles& h) { return KR2Magnify(h.dest, 8, 8, h.src, 0, 32767, 1); }});
    for (int32_t num : {1, 3, 7})
        e.push_back({"KR2Spin(" + std::to_string(num) + ")", kDest | kSrc,
                     [num](const CallHandles& h) { return KR2Spin(h.dest, h.src, N, N, num, 0); }});
    for (int32_t num : {1, 2, 6})
        e.push_back({"KR2Wipe(" + std::to_string(num) + ")", kDest | kSrc,
                     [num](const CallHandles& h) { return KR2Wipe(h.dest, h.src, N, N, num, 0); }});
    e.push_back({"KR2Explode(1)", kDest | kSrc, [](const CallHandles& h) { return KR2Explode(h.dest, h.src, N, N, 1, 0); }});
    // This export takes a window and no surface, so its cases vary the window alone.
    for (int32_t num : {1, 2})
        e.push_back({"KR2TrsptRgn(" + std::to_string(num) + ")", kWindow,
                     [num](const CallHandles& h) { return KR2TrsptRgn(h.window, N, N, 0x0000FF, num); }});
    // The one entry that joins a destination with a window: each is varied while the other stays
    // normal.
    e.push_back({"KR2ZSave", kDest | kWindow,
                 [](const CallHandles& h) { return KR2ZSave(h.dest, h.window, 0, 0, N, N); }});
    return e;
}

// The surfaces and windows the calls get: normal 16 x 16 ones for the
// places a case does not vary, and one of each hostile kind.
class HostileHandles {
public:
    // Creates every handle once and ends with reset, which needs the surfaces and both live
    // windows to exist already.
    HostileHandles() {
        for (HDC* dc : {&dest_, &src_, &second_}) {
            *dc = CreateCompatibleDC(0);
            // A new memory surface starts on a stock bitmap, so the three normal ones need a 16 x
            // 16 bitmap selected before they can hold pixels.
            SelectObject(*dc, CreateCompatibleBitmap(*dc, 16, 16));
        }
        // Made and deleted at once: only the value is kept, as a handle that used to be good.
        stale_ = CreateCompatibleDC(0);
        DeleteDC(stale_);
        // Nothing is selected into this one on purpose, which leaves it on the 1 x 1 stock bitmap.
        stock_ = CreateCompatibleDC(0);
        screen_ = GetDC(0);
        window_ = CreateHostWindow(0, 0, 16, 16);
        // The windows start at x 0, 20 and 40 and are 16 wide, so none overlaps another.
        shaped_window_ = CreateHostWindow(20, 0, 16, 16);
        // The window owns the region once it is set, so the handle is neither kept nor deleted
        // here.
        SetWindowRgn(shaped_window_, CreateEllipticRgn(0, 0, 16, 16), 1);
        shaped_ = GetDC(shaped_window_);
        stale_window_ = CreateHostWindow(40, 0, 16, 16);
        DestroyHostWindow(stale_window_);
        reset();
    }
    // A copy would hold the same handles, and a reset through one would change the surfaces of the
    // other.
    HostileHandles(const HostileHandles&) = delete;
    HostileHandles& operator=(const HostileHandles&) = delete;

    // Seeded pixels on every surface that has its own, and no window region
    // on the plain window.
    void reset() {
        // A fixed start makes each reset write the same pixels, while carrying s on from surface
        // to surface makes their contents differ. The shift by 8 leaves a 24-bit colour with a
        // clear top byte.
        uint32_t s = 12345;
        for (HDC dc : {dest_, src_, second_, shaped_})
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) SetPixelV(dc, x, y, (s = s * 1664525u + 1013904223u) >> 8);
        // A null region takes away whatever region an earlier call left, so the whole window shows
        // again.
        SetWindowRgn(window_, 0, 1);
        // A new ellipse each time, because the previous one belongs to the window and may have
        // been replaced by a call.
        SetWindowRgn(shaped_window_, CreateEllipticRgn(0, 0, 16, 16), 1);
    }

    // Turns a kind into a surface handle. The caller passes the normal handle of the place being
    // filled, since Surface means a different one for the destination, the source and the second
    // picture.
    HDC dc_of(HandleKind k, HDC normal) const {
        switch (k) {
            case HandleKind::Surface: return normal;
            case HandleKind::Null: return 0;
            case HandleKind::Stale: return stale_;
            case HandleKind::MadeUp: return 0x00ABCDEF;
            case HandleKind::StockBitmap: return stock_;
            case HandleKind::Screen: return screen_;
            case HandleKind::ShapedWindow: return shaped_;
            // The very handle that with puts in dest, so the call reads from the surface it is
            // writing to.
            case HandleKind::Destination: return dest_;
        }
        return normal;
    }
    // Kinds that have no window form fall to the plain window. hostile_cases skips them for this
    // place, as they would only repeat the normal call under another name.
    HWND window_of(HandleKind k) const {
        switch (k) {
            case HandleKind::Null: return 0;
            case HandleKind::Stale: return stale_window_;
            case HandleKind::MadeUp: return 0x00ABCDEF;
            case HandleKind::ShapedWindow: return shaped_window_;
            default: return window_;
        }
    }
    // All places on their normal handles but `place`, which gets `kind`.
    CallHandles with(Place place, HandleKind kind) const {
        // Each place is compared for equality, so place must be a single bit and exactly one
        // member can differ from the normal set.
        return {place == kDest ? dc_of(kind, dest_) : dest_, place == kSrc ? dc_of(kind, src_) : src_,
                place == kSecond ? dc_of(kind, second_) : second_, place == kWindow ? window_of(kind) : window_};
    }
    HDC dest() const { return dest_; }
    HDC src() const { return src_; }
    HDC second() const { return second_; }

private:
    // Of these, stale_ is only a value, and screen_ and shaped_ draw on something visible instead
    // of a bitmap made here.
    HDC dest_, src_, second_, stale_, stock_, screen_, shaped_;
    HWND window_, shaped_window_, stale_window_;
};

struct HostileCase {
    std::string name;
    // Points at an element of the vector given to hostile_cases. Adding to that vector or
    // destroying it leaves this pointer dangling.
    const HostileExport* call;
    Place place;
    HandleKind kind;
};

// Each export with each kind of handle in each of its places.
inline std::vector<HostileCase> hostile_cases(const std::vector<HostileExport>& exports) {
    // An export with a destination and a source gets 14 cases, seven kinds in each place. A window
    // place gets four: null, stale, made up and shaped.
    std::vector<HostileCase> cases;
    for (const HostileExport& e : exports)
        for (Place place : {kDest, kSrc, kSecond, kWindow}) {
            // Places that the export does not take are passed over, since varying them would
            // repeat the same call.
            if (!(e.places & place)) continue;
            for (HandleKind kind : {HandleKind::Surface, HandleKind::Null, HandleKind::Stale, HandleKind::MadeUp,
                                    HandleKind::StockBitmap, HandleKind::Screen, HandleKind::ShapedWindow,
                                    HandleKind::Destination}) {
                if (kind == HandleKind::Surface && place != kDest) continue;  // one plain case an export
                // As the destination itself this would be the plain case again, and a surface
                // cannot stand in for a window.
                if (kind == HandleKind::Destination && (place == kDest || place == kWindow)) continue;
                if (place == kWindow && (kind == HandleKind::StockBitmap || kind == HandleKind::Screen)) continue;
                // The place completes the name, as in "KR2Blur(1) src=null", which keeps the cases
                // of one export distinct.
                const char* where = place == kDest ? "dest" : place == kSrc ? "src" : place == kSecond ? "second" : "window";
                cases.push_back({e.name + " " + where + "=" + kind_name(kind), &e, place, kind});
            }
        }
    return cases;
}

}  // namespace kr32::test
