// Walks that reach far beyond their surfaces: only what can change is
// walked, and the pixels come out as the whole walk leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "korel32.h"
#include "random.h"
#include "support/effects.h"
#include "trig.h"

namespace {

using kr32::test::NamedEffect;
using kr32::test::Picture;
using kr32::test::with;

// The effects made of one read and one write a pixel.
std::vector<NamedEffect> mappings() {
    return {{"contrast", with(KR2Contrast, 150)},
            {"exposure", with(KR2Exposure, 130)},
            {"filter", with(KR2Filter, 0x336699)},
            {"valrgb", with(KR2ValRGB, 2)},
            {"greycol", with(KR2GreyCol, 3)},
            {"greyscale", with(KR2GreyScale, 4)},
            {"hard", with(KR2Hard, 1)},
            {"mask", with(KR2Mask, 0x00FF00)},
            {"medium", with(KR2Medium, 2)},
            {"monochrome", with(KR2Monochrome, 0x123456)},
            {"palette", with(KR2Palette, 5)},
            {"webcolors", with(KR2WebColors)},
            {"pastel", with(KR2Pastel)},
            {"solarize", with(KR2Solarize, 2)},
            {"special", with(KR2Special, 1)},
            {"3dsystem", with(KR23DSystem, 2)},
            {"evanescent", with(KR2Evanescent, 40)},
            {"ghost", with(KR2Ghost, 5)},
            {"soften", with(KR2Soften, 2)}};
}

// Effects that read neighbours and write each pixel at its own place.
std::vector<NamedEffect> neighbourhoods() {
    return {{"emboss", with(KR2Emboss, 0x406080)}, {"sharp", with(KR2Sharp, 3)},
            {"xray 1", with(KR2XRay, 1)},          {"xray 3", with(KR2XRay, 3)},
            {"precious 1", with(KR2Precious, 1)},  {"precious 3", with(KR2Precious, 3)},
            {"blur -3", with(KR2Blur, -3)},        {"blur 4", with(KR2Blur, 4)},
            {"papers -1", with(KR2Papers, -1)},    {"papers 2", with(KR2Papers, 2)},
            {"grid 3", with(KR2Grid, 3)},          {"grid 1", with(KR2Grid, 1)},
            {"laser 2", with(KR2Laser, 2)},        {"laser 65535", with(KR2Laser, 65535)},
            {"tubelight 1", with(KR2TubeLight, 0x3080F0, 60, 1)},
            {"tubelight 2", with(KR2TubeLight, 0x3080F0, 65535, 2)}};
}

// A 16 x 16 window cut to an ellipse (so it has no pixel view), showing
// `picture`.
struct EllipticWindow {
    EllipticWindow(int32_t l, int32_t t, int32_t r, int32_t b, const Picture& picture)
        : window(CreateHostWindow(0, 0, 16, 16)) {
        SetWindowRgn(window, CreateEllipticRgn(l, t, r, b), 1);
        dc = GetDC(window);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) SetPixelV(dc, x, y, picture.at(x, y));
    }
    ~EllipticWindow() {
        ReleaseDC(window, dc);
        DestroyHostWindow(window);
    }
    HWND window;
    HDC dc = 0;
};

}  // namespace

TEST(WalkBounds, TheWalkStopsWhereTheDestinationEnds) {
    std::vector<NamedEffect> effects = mappings();
    for (const NamedEffect& e : neighbourhoods()) effects.push_back(e);
    for (const NamedEffect& e : effects) {
        SCOPED_TRACE(e.name);
        // Nothing to draw on: nothing walked, whatever the rectangle.
        EXPECT_EQ(e.effect(0, 0, 0, 0, 65535, 65535), 0);
        Picture whole(16, 16), huge(16, 16), moved(16, 16), moved_huge(16, 16);
        for (Picture* p : {&whole, &huge, &moved, &moved_huge}) p->randomise(5);
        // On the per-call path a rectangle 4096 times the surface leaves the
        // pixels that one just covering it leaves, at its start and moved in.
        // Each call on a fresh thread, so that random effects draw alike.
        auto on_new_thread = [](auto call) { std::thread([&] { kr32::test::on_reference_path(call); }).join(); };
        on_new_thread([&] { e.effect(whole.dc(), 0, 0, whole.dc(), 20, 20); });
        on_new_thread([&] { e.effect(huge.dc(), 0, 0, huge.dc(), 65535, 65535); });
        on_new_thread([&] { e.effect(moved.dc(), 3, 2, moved.dc(), 20, 20); });
        on_new_thread([&] { e.effect(moved_huge.dc(), 3, 2, moved_huge.dc(), 65535, 65535); });
        EXPECT_EQ(whole.pixels(), huge.pixels());
        EXPECT_EQ(moved.pixels(), moved_huge.pixels());
        // And as the fast path leaves them.
        Picture fast(16, 16);
        fast.randomise(5);
        std::thread([&] { e.effect(fast.dc(), 3, 2, fast.dc(), 65535, 65535); }).join();
        EXPECT_EQ(fast.pixels(), moved_huge.pixels());
    }
}

TEST(WalkBounds, AShapedWindowIsWalkedWithinItsRegionsBox) {
    // A window whose region is not a rectangle has no pixel view: the
    // per-call walk runs, over the region's box only.
    Picture expect(16, 16);
    expect.randomise(7);
    const EllipticWindow shaped(2, 2, 14, 12, expect);
    const HDC dc = shaped.dc;
    KR2GreyScale(dc, 0, 0, dc, 65535, 65535, 4);
    HRGN shape = CreateEllipticRgn(2, 2, 14, 12);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            if (!PtInRegion(shape, x, y)) continue;
            Picture one(1, 1);
            one.put(0, 0, expect.at(x, y));
            KR2GreyScale(one.dc(), 0, 0, one.dc(), 1, 1, 4);
            EXPECT_EQ(GetPixel(dc, x, y), one.at(0, 0)) << x << "," << y;
        }
    DeleteObject(shape);
}

TEST(WalkBounds, ASpotLightOfAnyRadiusLightsOnlyWhatTheDestinationShows) {
    // A light of radius 962977371 around (7625, 7625) covers every pixel; on
    // a shaped window (no pixel view) the pixels inside the ellipse come out
    // as on a plain picture, the others as they were.
    HRGN shape = CreateEllipticRgn(0, 0, 16, 16);
    Picture plain(16, 16);
    plain.randomise(8);
    const EllipticWindow shaped(0, 0, 16, 16, plain);
    const HDC dc = shaped.dc;
    KR2SpotLight(dc, 7625, 7625, 962977371, 0x80C0FF);
    KR2SpotLight(plain.dc(), 7625, 7625, 962977371, 0x80C0FF);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (PtInRegion(shape, x, y)) {
                EXPECT_EQ(GetPixel(dc, x, y), plain.at(x, y)) << x << "," << y;
            }
    EXPECT_EQ(KR2SpotLight(0, 7625, 7625, 962977371, 0x80C0FF), 0);
    DeleteObject(shape);
}

TEST(WalkBounds, AWaveThatStartsFarOutWalksOnlyTheColumnsItCanChange) {
    // Left 65535 and Num 1: the walk starts at column and row 0 (the start
    // counts modulo 65536) and runs to 65535 both ways.
    for (bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "per call" : "fast");
        Picture p(16, 16);
        p.randomise(3);
        // The stated walk, in place, on a copy of the pixels.
        std::vector<uint32_t> expect = p.pixels();
        auto at = [&](int32_t x, int32_t y) -> uint32_t& { return expect[static_cast<size_t>(y * 16 + x)]; };
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t y = 0; y < 65535; ++y) {
                const uint32_t c = y < 16 ? at(x, y) : 0xFFFFFFFFu;
                const double t = std::trunc(kr32::sine(double(x)) * 1 + double(y - 3));
                if (t >= 0 && t < 16) at(x, static_cast<int32_t>(t)) = c & 0x00FFFFFF;
            }
        if (reference)
            kr32::test::on_reference_path([&] { KR2Wave(p.dc(), 65535, 65535, p.dc(), 1, 1, 1); });
        else
            KR2Wave(p.dc(), 65535, 65535, p.dc(), 1, 1, 1);
        EXPECT_EQ(p.pixels(), expect);
    }
}

TEST(WalkBounds, DiffuseTakesTheDrawsOfTheStepsItSkips) {
    // Reading up and left (Num < 0), the walk reaches 65535 x 65535 on a
    // 16 x 16 picture: only the picture's pixels are visited, and the
    // generator ends where the whole walk leaves it.
    for (bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "per call" : "fast");
        Picture p(16, 16);
        p.randomise(11);
        const std::vector<uint32_t> before = p.pixels();
        uint32_t state_after = 0;
        std::thread([&] {
            if (reference)
                kr32::test::on_reference_path([&] { KR2Diffuse(p.dc(), 0, 0, p.dc(), 16, 16, -65536); });
            else
                KR2Diffuse(p.dc(), 0, 0, p.dc(), 16, 16, -65536);
            state_after = kr32::random_state();
        }).join();
        EXPECT_EQ(state_after, kr32::RandomJump::of(65535ull * 65535ull).apply(1));
        // Pixel (x, y) takes draw x * 65535 + y: a displacement of 0 keeps
        // it, any other reads far outside and writes white.
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t y = 0; y < 16; ++y) {
                const uint64_t k = static_cast<uint64_t>(x) * 65535 + static_cast<uint64_t>(y);
                const int32_t draw = kr32::draw_of(kr32::RandomJump::of(k + 1).apply(1));
                EXPECT_EQ(p.at(x, y), draw % 9 == 0 ? before[static_cast<size_t>(y * 16 + x)] : 0x00FFFFFFu)
                    << x << "," << y;
            }
    }
}

TEST(WalkBounds, DiffuseOnAShapedWindowTakesEveryDrawOfTheWalk) {
    // A destination with no pixel view whose region's box starts inside the
    // walk: the steps before, beside and after the box take their draws.
    HWND window = CreateHostWindow(0, 0, 16, 16);
    HRGN shape = CreateEllipticRgn(3, 2, 13, 14);
    SetWindowRgn(window, shape, 1);
    HDC dc = GetDC(window);
    Picture plain(16, 16);
    uint32_t shaped_state = 0, plain_state = 0;
    std::thread([&] {
        KR2Diffuse(dc, 0, 0, dc, 40, 30, 5);
        shaped_state = kr32::random_state();
    }).join();
    std::thread([&] {
        KR2Diffuse(plain.dc(), 0, 0, plain.dc(), 40, 30, 5);
        plain_state = kr32::random_state();
    }).join();
    // (40 - 5) x (30 - 5) draws, one a step of the shortened walk.
    EXPECT_EQ(shaped_state, kr32::RandomJump::of(35 * 25).apply(1));
    EXPECT_EQ(plain_state, shaped_state);
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
}

TEST(WalkBounds, MixStretchesOnlyThePartItCanShow) {
    // A 40000 x 40000 rectangle over a 16 x 16 picture: the 16 x 16 second
    // picture enlarged 2500 times puts its pixel (0, 0) on every pixel the
    // destination has, as a 1 x 1 picture of that colour would.
    Picture second(16, 16), one(1, 1);
    second.randomise(21);
    one.put(0, 0, second.at(0, 0));
    for (int32_t at : {0, 5}) {
        SCOPED_TRACE(at);
        Picture p(16, 16), expect(16, 16);
        p.randomise(22);
        expect.randomise(22);
        KR2Mix(p.dc(), at, at, 40000, 40000, second.dc(), 16, 16, 50);
        KR2Mix(expect.dc(), at, at, 16 - at, 16 - at, one.dc(), 1, 1, 50);
        EXPECT_EQ(p.pixels(), expect.pixels());
    }
    EXPECT_EQ(KR2Mix(0, 0, 0, 40000, 40000, second.dc(), 16, 16, 50), 0);
}

TEST(WalkBounds, ASmallDestinationGetsWhatALargeOneGetsOverItsPixels) {
    // Between two surfaces, an effect that copies its rectangle aside first
    // leaves on a 16 x 16 destination exactly what it leaves on the same
    // pixels of a 400 x 400 one, where nothing of the copy is cut away.
    std::vector<NamedEffect> effects = {{"invert", with(KR2Invert)}, {"outline 4", with(KR2Outline, 4)}};
    for (int32_t num = 1; num <= 6; ++num)
        for (int32_t fill = 1; fill <= 2; ++fill)
            effects.push_back({"flip " + std::to_string(num) + "/" + std::to_string(fill), with(KR2Flip, num, fill)});
    Picture src(31, 29);
    src.randomise(31);
    for (const NamedEffect& e : effects) {
        for (auto [l, t] : {std::pair{0, 0}, std::pair{2, 3}, std::pair{12, 9}}) {
            SCOPED_TRACE(testing::Message() << e.name << " at " << l << "," << t);
            Picture small(16, 16), large(400, 400);
            small.randomise(32);
            large.randomise(33);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) large.put(x, y, small.at(x, y));
            e.effect(small.dc(), l, t, src.dc(), 300, 300);
            e.effect(large.dc(), l, t, src.dc(), 300, 300);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(small.at(x, y), large.at(x, y)) << x << "," << y;
        }
    }
}

TEST(WalkBounds, ScreenCapturesAndLensesMakeOnlyWhatTheyShow) {
    HWND window = CreateHostWindow(0, 0, 16, 16);
    HDC window_dc = GetDC(window);
    Picture pattern(16, 16);
    pattern.randomise(41);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) SetPixelV(window_dc, x, y, pattern.at(x, y));
    Picture huge(16, 16), exact(16, 16);
    KR2ZSave(huge.dc(), window, 0, 0, 65535, 65535);
    KR2ZSave(exact.dc(), window, 0, 0, 16, 16);
    EXPECT_EQ(huge.pixels(), exact.pixels());
    EXPECT_EQ(huge.pixels(), pattern.pixels());
    // A lens of side 65534 over a surface without a pixel view (the screen):
    // the part over the screen is what a memory surface of the screen's
    // size gets on the fast path.
    HDC screen = GetDC(0);
    const int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    Picture screen_copy(sw, sh);
    BitBlt(screen_copy.dc(), 0, 0, sw, sh, screen, 0, 0, SRCCOPY);
    KR2Magnify(screen, 8, 8, window_dc, 0, 32767, 1);
    KR2Magnify(screen_copy.dc(), 8, 8, window_dc, 0, 32767, 1);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(GetPixel(screen, x, y), screen_copy.at(x, y)) << x << "," << y;
    EXPECT_EQ(KR2Magnify(0xBAD, 8, 8, window_dc, 0, 32767, 1), 0);
    ReleaseDC(0, screen);
    ReleaseDC(window, window_dc);
    DestroyHostWindow(window);
}

TEST(WalkBounds, TilesAndTexturesFromALargerBitmapAreComputedPixelByPixel) {
    // Each tile copies (or ANDs) the bitmap's DW x DH block; with a bitmap
    // larger than a step the tiles overlap: the last one over a pixel wins,
    // or every one is ANDed in. Computed directly, as the block copies leave
    // it.
    struct Case {
        int32_t dw, dh, bw, bh;
    };
    const Case cases[] = {{50, 40, 7, 5},  {37, 23, 1, 1}, {36, 22, 31, 29},
                          {20, 60, 40, 3}, {3, 4, 5, 6},   {80, 80, 16, 9}};
    Picture bitmap(31, 29);
    // Mostly light pixels, so that the ANDs of textures do not all end black.
    bitmap.randomise(51);
    for (int32_t y = 0; y < 29; ++y)
        for (int32_t x = 0; x < 31; ++x) bitmap.put(x, y, bitmap.at(x, y) | ((x * 7 + y * 3) % 5 ? 0xF0F0F0u : 0u));
    for (auto [name, effect] : {std::pair{"tile", &KR2TileBmp}, std::pair{"texture", &KR2Texture}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " " << c.dw << "x" << c.dh << " step " << c.bw << "x" << c.bh);
            Picture fast(37, 23), slow(37, 23);
            fast.randomise(52);
            slow.randomise(52);
            effect(fast.dc(), c.dw, c.dh, bitmap.dc(), c.bw, c.bh);
            kr32::test::on_reference_path([&] { effect(slow.dc(), c.dw, c.dh, bitmap.dc(), c.bw, c.bh); });
            EXPECT_EQ(fast.pixels(), slow.pixels());
        }
    }
}

namespace {

// A 16 x 12 picture, and the same picture in the corner of a black 120 x 100
// one: a copy of a block larger than the picture reads black beyond it,
// so both sources give one copy, cut short or whole.
struct SmallAndPadded {
    Picture small{16, 12}, padded{120, 100};
    SmallAndPadded() {
        small.randomise(61);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x) padded.put(x, y, small.at(x, y));
    }
};

// A 20 x 14 destination, and the same pixels in the corner of a 130 x 110 one.
struct Destinations {
    Picture small{20, 14}, large{130, 110};
    Destinations() {
        small.randomise(62);
        large.randomise(63);
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 20; ++x) large.put(x, y, small.at(x, y));
    }
    void expect_same_corner() const {
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(small.at(x, y), large.at(x, y)) << x << "," << y;
    }
};

class CountedPauses {
public:
    CountedPauses() { SetSleepHook([](DWORD, void* self) { ++*static_cast<int*>(self); }, &count); }
    ~CountedPauses() { SetSleepHook(nullptr, nullptr); }
    int count = 0;
};

}  // namespace

TEST(WalkBounds, AnimationsFromABlockLargerThanThePictureDrawWhatAWholeCopyDraws) {
    // W x H = 90 x 70 over a 16 x 12 source onto a 20 x 14 destination:
    // the copy is cut to the source and frames that miss the destination
    // are not drawn, yet the pixels and the pauses are those of the whole
    // copy drawn on a large destination.
    using Transition = int32_t (*)(HDC, HDC, int32_t, int32_t, int32_t, int32_t);
    struct Case {
        const char* name;
        Transition t;
        int32_t modes, speed;
    };
    for (const Case& c : {Case{"spin", KR2Spin, 8, 0}, Case{"spin k=3", KR2Spin, 8, 35}, Case{"wipe", KR2Wipe, 9, 0},
                          Case{"explode", KR2Explode, 6, 0}}) {
        for (int32_t num = 1; num <= c.modes; ++num) {
            SCOPED_TRACE(testing::Message() << c.name << " " << num);
            const SmallAndPadded src;
            Destinations d;
            int small_pauses, large_pauses;
            {
                CountedPauses p;
                c.t(d.small.dc(), src.small.dc(), 90, 70, num, c.speed);
                small_pauses = p.count;
            }
            {
                CountedPauses p;
                c.t(d.large.dc(), src.padded.dc(), 90, 70, num, c.speed);
                large_pauses = p.count;
            }
            EXPECT_EQ(small_pauses, large_pauses);
            d.expect_same_corner();
        }
    }
}

TEST(WalkBounds, TurnsOfABlockLargerThanThePictureDrawWhatAWholeCopyDraws) {
    for (int32_t angle : {0, 20, 90, 180, 215, 300, 360}) {
        for (bool by_call : {false, true}) {
            SCOPED_TRACE(testing::Message() << angle << (by_call ? " per call" : ""));
            auto run = [&](auto call) {
                if (by_call) kr32::test::on_reference_path(call);
                else call();
            };
            const SmallAndPadded src;
            for (int32_t num : {1, 2}) {
                Destinations d;
                run([&] { KR2RotBmp(d.small.dc(), 2, 1, 200, 200, src.small.dc(), 90, 70, angle, num); });
                run([&] { KR2RotBmp(d.large.dc(), 2, 1, 200, 200, src.padded.dc(), 90, 70, angle, num); });
                d.expect_same_corner();
            }
            Destinations d;
            run([&] { KR2RotFrame(d.small.dc(), 110, src.small.dc(), 90, 70, angle); });
            run([&] { KR2RotFrame(d.large.dc(), 110, src.padded.dc(), 90, 70, angle); });
            d.expect_same_corner();
        }
    }
}

TEST(WalkBounds, AFillOverABlockLargerThanThePictureRunsThroughTheBlackBeyondIt) {
    // DW x DH = 90 x 70 over a 16 x 12 picture: the copy is black beyond
    // the picture, and a fill of black runs through that black from one
    // edge pixel to another. The same picture in a black 90 x 70 corner of
    // a larger surface (nothing cut) gets the same pixels.
    Picture tile(5, 4);
    tile.randomise(71);
    struct Case {
        int32_t x, y, num;
        uint32_t colour;
    };
    for (const Case& c : {Case{15, 2, 1, 0x3355AA}, Case{50, 40, 1, 0x3355AA}, Case{4, 11, 3, 0x000000},
                          Case{100, 5, 1, 0x3355AA}, Case{0, 0, 3, 0x3355AA}, Case{89, 69, 2, 0x123456}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.x << "," << c.y << " mode " << c.num);
        Picture small(16, 12), large(130, 110);
        small.randomise(72);
        // Black on the right and bottom edges, apart from each other.
        for (auto [x, y] : {std::pair{15, 2}, {15, 3}, {15, 9}, {4, 11}, {12, 11}, {14, 5}}) small.put(x, y, 0);
        large.randomise(73);
        for (int32_t y = 0; y < 70; ++y)
            for (int32_t x = 0; x < 90; ++x) large.put(x, y, x < 16 && y < 12 ? small.at(x, y) : 0);
        for (Picture* p : {&small, &large})
            KR2FillArea(p->dc(), c.x, c.y, 90, 70, tile.dc(), 5, 4, c.colour, c.num);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(small.at(x, y), large.at(x, y)) << x << "," << y;
    }
}

TEST(WalkBounds, ScalingABlockLargerThanThePictureDrawsWhatAWholeCopyDraws) {
    // Target sizes above 65535 draw too: KR2Stretch(d, s, 2, -14, 1, 5.9)
    // takes H = 65522 and a target height of 386,579, of which the
    // destination shows its first rows.
    Picture src(2, 10), padded(2, 65522), dest(2, 40), expect(2, 40);
    src.randomise(81);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 2; ++x) padded.put(x, y, src.at(x, y));
    KR2Stretch(dest.dc(), src.dc(), 2, -14, 1, 5.9);
    StretchBlt(expect.dc(), 0, 0, 2, 386579, padded.dc(), 0, 0, 2, 65522, SRCCOPY);
    EXPECT_EQ(dest.pixels(), expect.pixels());
    EXPECT_EQ(dest.at(0, 0), src.at(0, 0));
    // Enlarged, the same size and shrunk (the cut copy's black column then
    // joins the runs it ends): as the picture padded with black gives it.
    const SmallAndPadded pictures;
    for (auto [wf, hf] : {std::pair{1.0, 1.0}, {3.0, 2.5}, {0.05, 0.07}, {0.13, 0.31}, {0.5, 0.5}, {0.21, 1.5}}) {
        for (int32_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
            SCOPED_TRACE(testing::Message() << wf << " x " << hf << " mode " << mode);
            Destinations d;
            SetStretchBltMode(d.small.dc(), mode);
            SetStretchBltMode(d.large.dc(), mode);
            KR2Stretch(d.small.dc(), pictures.small.dc(), 90, 70, wf, hf);
            KR2Stretch(d.large.dc(), pictures.padded.dc(), 90, 70, wf, hf);
            d.expect_same_corner();
        }
    }
}

TEST(WalkBounds, TilesAndTexturesFromTheDestinationItselfAreComputedAsTheBlockCopiesLeaveThem) {
    // In place every tile reads what the earlier tiles left; computed
    // directly (copies) or tile by tile at memory speed (textures), as the
    // block copies leave it, also on a window clipped to a rectangle.
    struct Case {
        int32_t dw, dh, bw, bh;
    };
    std::vector<Case> cases = {{37, 23, 1, 1},  {37, 23, 7, 5},   {20, 15, 3, 4},    {50, 40, 9, 2},   {37, 23, 40, 30},
                               {8, 30, 2, 11},  {65535, 65535, 5, 3}, {30, 20, -40, 6}, {30, 20, -4, 6}, {11, 9, 11, 9}};
    // And seeded random ones: which tile wrote a pixel last turns on how
    // sizes and steps meet, which a few hand-picked cases do not all reach.
    std::mt19937 rng(93);
    for (int k = 0; k < 60; ++k)
        cases.push_back({int32_t(rng() % 45 + 1), int32_t(rng() % 30 + 1), int32_t(rng() % 12 + 1), int32_t(rng() % 9 + 1)});
    for (auto [name, effect] : {std::pair{"tile", &KR2TileBmp}, std::pair{"texture", &KR2Texture}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " " << c.dw << "x" << c.dh << " step " << c.bw << "x" << c.bh);
            Picture fast(37, 23), slow(37, 23);
            for (Picture* p : {&fast, &slow}) {
                p->randomise(91);
                for (int32_t y = 0; y < 23; ++y)  // light pixels, so that ANDs do not all end black
                    for (int32_t x = 0; x < 37; ++x) p->put(x, y, p->at(x, y) | ((x + 2 * y) % 7 ? 0xE0E0E0u : 0u));
            }
            effect(fast.dc(), c.dw, c.dh, fast.dc(), c.bw, c.bh);
            kr32::test::on_reference_path([&] { effect(slow.dc(), c.dw, c.dh, slow.dc(), c.bw, c.bh); });
            EXPECT_EQ(fast.pixels(), slow.pixels());

            // A window whose region is a rectangle away from its corner.
            std::vector<uint32_t> shown[2];
            for (int k = 0; k < 2; ++k) {
                HWND window = CreateHostWindow(0, 0, 37, 23);
                SetWindowRgn(window, CreateRectRgn(3, 2, 30, 21), 0);
                HDC dc = GetDC(window);
                for (int32_t y = 0; y < 23; ++y)
                    for (int32_t x = 0; x < 37; ++x) SetPixelV(dc, x, y, (x * 0x10101u + y * 0x30507u) | 0x808080u);
                auto call = [&] { effect(dc, c.dw, c.dh, dc, c.bw, c.bh); };
                if (k == 0) call();
                else kr32::test::on_reference_path(call);
                for (int32_t y = 0; y < 23; ++y)
                    for (int32_t x = 0; x < 37; ++x) shown[k].push_back(GetPixel(dc, x, y));
                ReleaseDC(window, dc);
                DestroyHostWindow(window);
            }
            EXPECT_EQ(shown[0], shown[1]) << "on a clipped window";
        }
    }
}

TEST(WalkBounds, EffectsOnTheScreenWorkOnOneComposedCopyAsSingleCallsWould) {
    // A shaped window over the desktop; each effect runs on the screen in
    // place, once on the screen's composed view and once one platform call a
    // pixel, from the same pixels: the screen, the window and the desktop
    // under it end alike.
    HWND window = CreateHostWindow(100, 60, 40, 30);
    SetWindowRgn(window, CreateEllipticRgn(0, 0, 40, 30), 1);
    SetHostWindowSurfaceClip(window, 0);
    HDC screen = GetDC(0), dc = GetDC(window);
    auto paint = [&] {
        ShowHostWindow(window, 0);  // the desktop under it too
        for (int32_t y = 40; y < 120; ++y)
            for (int32_t x = 80; x < 170; ++x) SetPixelV(screen, x, y, (x * 0x030507u + y * 0x0B0D11u) & 0xFFFFFF);
        ShowHostWindow(window, 1);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) SetPixelV(dc, x, y, (x * 0x110D0Bu + y * 0x070503u) | 0x404040u);
    };
    auto state = [&] {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) out.push_back(GetPixel(dc, x, y));
        ShowHostWindow(window, 0);
        for (int32_t y = 40; y < 120; ++y)
            for (int32_t x = 80; x < 170; ++x) out.push_back(GetPixel(screen, x, y));
        ShowHostWindow(window, 1);
        return out;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> effects = {
        {"greyscale", [&] { KR2GreyScale(screen, 90, 50, screen, 60, 50, 4); }},
        {"emboss", [&] { KR2Emboss(screen, 90, 50, screen, 60, 50, 0x406080); }},
        {"xray", [&] { KR2XRay(screen, 90, 50, screen, 60, 50, 1); }},
        {"rotation", [&] { KR2RotBmp(screen, 95, 55, 160, 115, screen, 50, 40, 33, 1); }},
        {"texture", [&] { KR2Texture(screen, 150, 110, screen, 37, 23); }},
        {"tiles", [&] { KR2TileBmp(screen, 150, 110, screen, 61, 47); }}};
    for (const auto& [name, effect] : effects) {
        SCOPED_TRACE(name);
        paint();
        effect();
        const std::vector<uint32_t> fast = state();
        paint();
        kr32::test::on_reference_path(effect);
        EXPECT_EQ(fast, state());
    }
    ReleaseDC(window, dc);
    ReleaseDC(0, screen);
    DestroyHostWindow(window);
}
