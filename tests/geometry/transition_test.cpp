// KR2Spin, KR2Wipe and KR2Explode, with pauses counted instead of slept.
#include <gtest/gtest.h>

#include <vector>

#include "korel32.h"
#include "support/surface.h"

using kr32::test::Picture;

namespace {

// Counts the pauses (and their lengths) for the length of a scope.
class Pauses {
public:
    Pauses() { SetSleepHook([](DWORD ms, void* self) { static_cast<Pauses*>(self)->lengths.push_back(ms); }, this); }
    ~Pauses() { SetSleepHook(nullptr, nullptr); }
    std::vector<DWORD> lengths;
};

using Transition = int32_t (*)(HDC, HDC, int32_t, int32_t, int32_t, int32_t);

struct Animation {
    std::vector<uint32_t> pixels;
    std::vector<DWORD> pauses;
};

// The transition from a random picture onto a grey destination larger
// than it.
Animation run(Transition t, int32_t w, int32_t h, int32_t num, int32_t speed) {
    Picture src(w, h), dest(w + 3, h + 2);
    src.randomise(uint32_t(w * 7 + h));
    dest.fill(0x777777);
    Pauses pauses;
    EXPECT_EQ(t(dest.dc(), src.dc(), w, h, num, speed), 0);
    return {dest.pixels(), pauses.lengths};
}

// The grey destination with the source's W x H block in place.
std::vector<uint32_t> finished(int32_t w, int32_t h) {
    Picture src(w, h), dest(w + 3, h + 2);
    src.randomise(uint32_t(w * 7 + h));
    dest.fill(0x777777);
    BitBlt(dest.dc(), 0, 0, w, h, src.dc(), 0, 0, SRCCOPY);
    return dest.pixels();
}

std::vector<uint32_t> untouched(int32_t w, int32_t h) { return std::vector<uint32_t>(size_t((w + 3) * (h + 2)), 0x777777); }

}  // namespace

TEST(Spin, ModeOneStopsOneStepShort) {
    const Animation r = run(KR2Spin, 100, 20, 1, 7);
    EXPECT_EQ(r.pauses, std::vector<DWORD>(50, 7));
    // The last frame: the picture squeezed to 98 columns at x = 1.
    Picture src(100, 20), expect(103, 22);
    src.randomise(100 * 7 + 20);
    expect.fill(0x777777);
    StretchBlt(expect.dc(), 1, 0, 98, 20, src.dc(), 0, 0, 100, 20, SRCCOPY);
    EXPECT_EQ(r.pixels, expect.pixels());
    EXPECT_EQ(r.pixels[0], 0x777777u) << "column 0 keeps what it held";
    const Animation tall = run(KR2Spin, 30, 41, 2, 0);
    EXPECT_EQ(tall.pauses.size(), 20u);
}

TEST(Spin, PixelByPixelModesEndWithThePicture) {
    for (int32_t num : {3, 4, 5, 6}) {
        const Animation r = run(KR2Spin, 17, 11, num, 50);
        EXPECT_EQ(r.pixels, finished(17, 11)) << num;
        EXPECT_TRUE(r.pauses.empty()) << num;
    }
}

// The window's pixels as they were after its `frame`-th drawing
// operation during a transition.
std::vector<uint32_t> frame_of(Transition t, int32_t num, int32_t speed, int frame) {
    struct Capture {
        HWND window;
        int count = 0, wanted = 0;
        std::vector<uint32_t> pixels;
    };
    Capture capture{CreateHostWindow(0, 0, 40, 12), 0, frame, {}};
    Picture src(40, 12);
    src.randomise(6);
    HDC dc = GetDC(capture.window);
    SetWindowChangeListener(
        [](HWND window, int32_t, void* context) {
            auto* c = static_cast<Capture*>(context);
            if (++c->count != c->wanted) return;
            HDC d = GetDC(window);
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 40; ++x) c->pixels.push_back(GetPixel(d, x, y));
            ReleaseDC(window, d);
        },
        &capture);
    t(dc, src.dc(), 40, 12, num, speed);
    SetWindowChangeListener(nullptr, nullptr);
    ReleaseDC(capture.window, dc);
    DestroyHostWindow(capture.window);
    return capture.pixels;
}

TEST(Spin, SlidingBandStretchesBySpeedOverTenAtLeastTwo) {
    for (int32_t num : {7, 8}) {
        // Mid-way, the band shows the stretched picture: k decides it.
        const auto three = frame_of(KR2Spin, num, 3, 21), twenty = frame_of(KR2Spin, num, 20, 21),
                   thirty = frame_of(KR2Spin, num, 30, 21);
        ASSERT_FALSE(three.empty());
        EXPECT_EQ(three, twenty) << "speed 3 is raised to 20: k = 2";
        EXPECT_NE(twenty, thirty);
        // Both modes end with the picture itself.
        const Animation r = run(KR2Spin, 40, 12, num, 25);
        EXPECT_EQ(r.pixels, finished(40, 12)) << num;
        EXPECT_TRUE(r.pauses.empty());
    }
}

TEST(Wipe, EveryModeEndsWithThePictureAfterItsFrames) {
    const int32_t w = 23, h = 14;
    const struct {
        int32_t num;
        size_t frames;
        DWORD pause;
    } cases[] = {{1, w - 9, 8}, {2, w + 1, 2}, {3, w + 1, 2}, {4, h + 1, 2}, {5, h + 1, 2},
                 {6, w + 1, 2}, {7, w + 1, 2}, {8, h + 1, 2}, {9, h + 1, 2}};
    for (auto c : cases) {
        const Animation r = run(KR2Wipe, w, h, c.num, 8);
        EXPECT_EQ(r.pixels, finished(w, h)) << c.num;
        EXPECT_EQ(r.pauses, std::vector<DWORD>(c.frames, c.pause)) << c.num << ": Speed / 3 outside mode 1";
    }
    EXPECT_EQ(run(KR2Wipe, w, h, 4, 2).pauses, std::vector<DWORD>(h + 1, 0)) << "2 / 3 = 0";
    EXPECT_EQ(run(KR2Wipe, w, h, 1, -50).pauses, std::vector<DWORD>(w - 9, 0)) << "a negative pause is none";
    const Animation narrow = run(KR2Wipe, 9, 14, 1, 5);
    EXPECT_TRUE(narrow.pauses.empty());
    EXPECT_EQ(narrow.pixels, untouched(9, 14));
}

TEST(Explode, FramesFollowTheWidthInEveryMode) {
    const int32_t w = 31, h = 12;
    for (int32_t num = 1; num <= 5; ++num) {
        const Animation r = run(KR2Explode, w, h, num, 4);
        EXPECT_EQ(r.pixels, finished(w, h)) << num;
        EXPECT_EQ(r.pauses, std::vector<DWORD>(w - 9, 4)) << num;
    }
    const Animation unknown = run(KR2Explode, w, h, 6, 4);
    EXPECT_EQ(unknown.pixels, untouched(w, h));
    EXPECT_EQ(unknown.pauses.size(), size_t(w - 9)) << "an unknown mode still pauses";
    const Animation narrow = run(KR2Explode, 9, h, 1, 4);
    EXPECT_TRUE(narrow.pauses.empty());
    EXPECT_EQ(narrow.pixels, untouched(9, h));
}

TEST(Transitions, UnknownModesLeaveTheDestination) {
    for (Transition t : {KR2Spin, KR2Wipe}) {
        for (int32_t num : {0, 10, -1}) {
            const Animation r = run(t, 20, 10, num, 3);
            EXPECT_EQ(r.pixels, untouched(20, 10)) << num;
            EXPECT_TRUE(r.pauses.empty());
        }
    }
    EXPECT_EQ(KR2Spin(0, 0, 10, 10, 1, 0), 0);
    EXPECT_EQ(KR2Wipe(0, 0, 10, 10, 1, 0), 0);
}

TEST(Transitions, AHostSeesEveryFrameOfAWindow) {
    HWND window = CreateHostWindow(0, 0, 30, 10);
    HDC dc = GetDC(window);
    Picture src(30, 10);
    src.randomise(4);
    int frames = 0;
    SetWindowChangeListener([](HWND, int32_t what, void* n) { *static_cast<int*>(n) += what == WINDOW_CHANGED_PIXELS; },
                            &frames);
    {
        Pauses pauses;
        KR2Wipe(dc, src.dc(), 30, 10, 2, 0);
        EXPECT_EQ(pauses.lengths.size(), 31u);
    }
    SetWindowChangeListener(nullptr, nullptr);
    EXPECT_EQ(frames, 30) << "one per frame that draws (the first is empty)";
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
}

// A picture stated far larger than the window it is drawn on: frames with no
// pause between them are thinned to as many as the window is wide or high,
// the destination ends as if every frame were drawn, and paused frames are
// all drawn.
TEST(Transitions, AStatedSizeFarBeyondTheDestinationDrawsFramesByTheDestination) {
    const int32_t W = 3000, H = 1000;
    Picture src(30, 10);
    src.randomise(12);
    // The block the frames read: the source, black beyond it.
    Picture block(W, H);
    block.fill(0);
    BitBlt(block.dc(), 0, 0, 30, 10, src.dc(), 0, 0, SRCCOPY);
    struct Case {
        Transition t;
        int32_t num;
        int32_t x, y, w, h;  // where the last frame draws the whole block
    } cases[] = {{KR2Spin, 1, 1, 0, W - 2, H}, {KR2Explode, 1, 0, 0, W, H}, {KR2Wipe, 6, 0, 0, W, H}};
    for (const Case& c : cases) {
        Picture expect(30, 10);
        expect.fill(0x777777);
        StretchBlt(expect.dc(), c.x, c.y, c.w, c.h, block.dc(), 0, 0, W, H, SRCCOPY);
        for (int32_t speed : {0, 3}) {
            HWND window = CreateHostWindow(0, 0, 30, 10);
            HDC dc = GetDC(window);
            Picture grey(30, 10);
            grey.fill(0x777777);
            BitBlt(dc, 0, 0, 30, 10, grey.dc(), 0, 0, SRCCOPY);
            int changes = 0;
            SetWindowChangeListener(
                [](HWND, int32_t what, void* n) { *static_cast<int*>(n) += what == WINDOW_CHANGED_PIXELS; }, &changes);
            {
                Pauses pauses;
                c.t(dc, src.dc(), W, H, c.num, speed);
            }
            SetWindowChangeListener(nullptr, nullptr);
            std::vector<uint32_t> got;
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 30; ++x) got.push_back(GetPixel(dc, x, y));
            EXPECT_EQ(got, expect.pixels()) << c.num << " speed " << speed;
            // Two drawing operations a frame (the black beyond the source, then the picture).
            if (speed == 0) {
                EXPECT_LE(changes, 2 * 30) << c.num;
            } else if (c.t == KR2Wipe) {
                EXPECT_EQ(changes, 2 * W) << "every frame that lands";
            }
            ReleaseDC(window, dc);
            DestroyHostWindow(window);
        }
    }
    // The squeezes of Spin (no pause, a frame a drawing): their last frame
    // shows the block's first columns as they are.
    for (int32_t num : {7, 8}) {
        HWND window = CreateHostWindow(0, 0, 30, 10);
        HDC dc = GetDC(window);
        int changes = 0;
        SetWindowChangeListener([](HWND, int32_t what, void* n) { *static_cast<int*>(n) += what == WINDOW_CHANGED_PIXELS; },
                                &changes);
        KR2Spin(dc, src.dc(), W, H, num, 20);
        SetWindowChangeListener(nullptr, nullptr);
        std::vector<uint32_t> got;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 30; ++x) got.push_back(GetPixel(dc, x, y));
        EXPECT_EQ(got, src.pixels()) << num;
        EXPECT_LE(changes, 30) << num;
        ReleaseDC(window, dc);
        DestroyHostWindow(window);
    }
}
