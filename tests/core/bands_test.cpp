// Threads inside one call: every export gives the same pixels, and leaves
// the calling thread's generator where one thread leaves it, whatever the
// number of threads. Small pictures are cut into many bands of a few
// pixels and run at once, so every split meets its neighbours.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bands.h"
#include "cases.h"
#include "korel32.h"
#include "korel32_control.h"
#include "support/surface.h"

namespace {

using kr32::test::Picture;
using kr32cases::Case;

// One run: the destination's pixels and the generator's state after it.
struct Outcome {
    std::vector<uint32_t> pixels;
    uint32_t random_state;
    bool operator==(const Outcome&) const = default;
};

class Bands : public testing::Test {
protected:
    void TearDown() override {
        whole_bands();
        Korel32SetThreads(-1);
    }
    // Bands of a few pixels, each call split whatever its size; or the
    // bands calls have, which leave a small picture in one.
    static void small_bands() { kr32::set_bands_for_tests(16, 0); }
    static void whole_bands() { kr32::set_bands_for_tests(kr32::kBandPixels, kr32::kSerialNanoseconds); }
};

void* export_named(const char* name) {
#define KR32_EXPORT_NAMED(f) \
    if (std::string(name) == #f) return reinterpret_cast<void*>(&f);
    KR32_EXPORT_NAMED(KR23DSystem) KR32_EXPORT_NAMED(KR2Blend) KR32_EXPORT_NAMED(KR2Blur) KR32_EXPORT_NAMED(KR2Contrast)
    KR32_EXPORT_NAMED(KR2Diffuse) KR32_EXPORT_NAMED(KR2Emboss) KR32_EXPORT_NAMED(KR2Evanescent)
    KR32_EXPORT_NAMED(KR2Explode) KR32_EXPORT_NAMED(KR2Exposure) KR32_EXPORT_NAMED(KR2FillArea)
    KR32_EXPORT_NAMED(KR2FillColor) KR32_EXPORT_NAMED(KR2Filter) KR32_EXPORT_NAMED(KR2Flip) KR32_EXPORT_NAMED(KR2Ghost)
    KR32_EXPORT_NAMED(KR2Gradient) KR32_EXPORT_NAMED(KR2GreyCol) KR32_EXPORT_NAMED(KR2GreyScale)
    KR32_EXPORT_NAMED(KR2Grid) KR32_EXPORT_NAMED(KR2Hard) KR32_EXPORT_NAMED(KR2Invert) KR32_EXPORT_NAMED(KR2Laser)
    KR32_EXPORT_NAMED(KR2Magnify) KR32_EXPORT_NAMED(KR2Mask) KR32_EXPORT_NAMED(KR2Medium) KR32_EXPORT_NAMED(KR2Mix)
    KR32_EXPORT_NAMED(KR2Monochrome) KR32_EXPORT_NAMED(KR2Mosaic) KR32_EXPORT_NAMED(KR2Neon)
    KR32_EXPORT_NAMED(KR2Opalescent) KR32_EXPORT_NAMED(KR2Outline) KR32_EXPORT_NAMED(KR2Palette)
    KR32_EXPORT_NAMED(KR2Papers) KR32_EXPORT_NAMED(KR2Pastel) KR32_EXPORT_NAMED(KR2Precious)
    KR32_EXPORT_NAMED(KR2RotBmp) KR32_EXPORT_NAMED(KR2RotFrame) KR32_EXPORT_NAMED(KR2Sharp)
    KR32_EXPORT_NAMED(KR2Soften) KR32_EXPORT_NAMED(KR2Solarize) KR32_EXPORT_NAMED(KR2Special)
    KR32_EXPORT_NAMED(KR2Spin) KR32_EXPORT_NAMED(KR2SpotLight) KR32_EXPORT_NAMED(KR2Stretch)
    KR32_EXPORT_NAMED(KR2Texture) KR32_EXPORT_NAMED(KR2TileBmp) KR32_EXPORT_NAMED(KR2TubeLight)
    KR32_EXPORT_NAMED(KR2ValRGB) KR32_EXPORT_NAMED(KR2Wave) KR32_EXPORT_NAMED(KR2WebColors) KR32_EXPORT_NAMED(KR2Wipe)
    KR32_EXPORT_NAMED(KR2XRay) KR32_EXPORT_NAMED(KR2Zoom)
#undef KR32_EXPORT_NAMED
    return nullptr;
}

// The cases both builds run (in place, and turns and scales from a copy),
// once more from a distinct source where the export reads one, at a size
// whose rows are not a whole number of bands.
struct ThreadCase {
    std::string label;
    std::function<void(HDC dest, HDC copy, HDC second)> call;
};

std::vector<ThreadCase> thread_cases() {
    std::vector<ThreadCase> cases;
    for (const Case& c : kr32cases::all_cases()) {
        cases.push_back({kr32cases::case_label(c) + " in place",
                         [c](HDC d, HDC copy, HDC second) { kr32cases::run_case(c, d, copy, second, export_named); }});
        const int32_t w = kr32cases::kWidth, h = kr32cases::kHeight;
        auto from = [&](std::function<void(void*, HDC, HDC)> call) {
            cases.push_back({kr32cases::case_label(c) + " from a distinct source",
                             [c, call](HDC d, HDC copy, HDC) { call(export_named(c.name), d, copy); }});
        };
        switch (c.shape) {
            case kr32cases::Shape::RectNum:
                from([c, w, h](void* f, HDC d, HDC s) { reinterpret_cast<decltype(&KR2Blur)>(f)(d, 0, 0, s, w, h, c.a); });
                break;
            case kr32cases::Shape::RectColor:
                from([c, w, h](void* f, HDC d, HDC s) {
                    reinterpret_cast<decltype(&KR2Emboss)>(f)(d, 0, 0, s, w, h, COLORREF(c.a));
                });
                break;
            case kr32cases::Shape::Rect:
                from([w, h](void* f, HDC d, HDC s) { reinterpret_cast<decltype(&KR2Invert)>(f)(d, 0, 0, s, w, h); });
                break;
            case kr32cases::Shape::Flip:
                from([c, w, h](void* f, HDC d, HDC s) {
                    reinterpret_cast<decltype(&KR2Flip)>(f)(d, 2, 1, s, w - 4, h - 3, c.a, c.b);
                });
                break;
            case kr32cases::Shape::TubeLight:
                from([c, w, h](void* f, HDC d, HDC s) {
                    reinterpret_cast<decltype(&KR2TubeLight)>(f)(d, 0, 0, s, w, h, 0x3080F0, c.b, c.a);
                });
                break;
            case kr32cases::Shape::RotBmp:  // the copy is the source already; here the picture itself
                from([c, w, h](void* f, HDC d, HDC) {
                    reinterpret_cast<decltype(&KR2RotBmp)>(f)(d, 1, 1, w - 2, h - 2, d, 15, 12, c.a, c.b);
                });
                break;
            case kr32cases::Shape::Magnify:
                from([c](void* f, HDC d, HDC) { reinterpret_cast<decltype(&KR2Magnify)>(f)(d, 11, 8, d, c.a, 4, c.b); });
                break;
            default:
                break;
        }
    }
    return cases;
}

// A case run with `threads` threads, its generator started at `seed`.
Outcome run(const ThreadCase& c, int threads, uint32_t seed) {
    Korel32SetThreads(threads);
    const int32_t w = kr32cases::kWidth, h = kr32cases::kHeight;
    Picture dest(w, h), copy(w, h), second(kr32cases::kSecondWidth, kr32cases::kSecondHeight);
    const std::vector<uint32_t> p = kr32cases::picture(w, h, seed);
    dest.set_pixels(p);
    copy.set_pixels(p);
    second.set_pixels(kr32cases::picture(kr32cases::kSecondWidth, kr32cases::kSecondHeight, seed + 7));
    Korel32SetRandomState(seed * 2654435761u + 12345);
    c.call(dest.dc(), copy.dc(), second.dc());
    return {dest.pixels(), Korel32RandomState()};
}

}  // namespace

TEST_F(Bands, EveryExportGivesOneThreadsPixelsWithAnyNumberOfThreads) {
    for (const ThreadCase& c : thread_cases()) {
        for (uint32_t seed : {3u, 11u}) {
            // One thread and one band: the walk as it is without bands.
            whole_bands();
            const Outcome one = run(c, 1, seed);
            small_bands();
            for (int threads : {1, 2, 3, 7}) {
                const Outcome many = run(c, threads, seed);
                EXPECT_EQ(many.pixels, one.pixels) << c.label << " at " << threads << " threads, seed " << seed;
                EXPECT_EQ(many.random_state, one.random_state)
                    << c.label << " at " << threads << " threads, seed " << seed << ": the generator";
            }
        }
    }
}

TEST_F(Bands, ACallMadeFromABandRunsOnItsOwnThreadAlone) {
    small_bands();
    Korel32SetThreads(4);
    // Each band turns a picture of its own: calls from inside bands, on the
    // pool's threads and on the calling thread while it runs bands.
    constexpr int kBands = 8;
    std::vector<std::vector<uint32_t>> turned(kBands);
    std::vector<int> threads(kBands);
    // Each band waits (a while at most) for a second one to start, so that
    // the calling thread cannot take every band before a pool thread wakes.
    std::atomic<int> started{0};
    kr32::run_bands(kBands, 1e9, [&](int64_t k) {
        ++started;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        threads[size_t(k)] = kr32::threads_for_calls();
        Picture p(40, 30);
        p.randomise(uint32_t(k));
        KR2RotBmp(p.dc(), 0, 0, 40, 30, p.dc(), 40, 30, 30 + int32_t(k), 1);
        turned[size_t(k)] = p.pixels();
    });
    Korel32SetThreads(1);
    for (int k = 0; k < kBands; ++k) {
        Picture p(40, 30);
        p.randomise(uint32_t(k));
        KR2RotBmp(p.dc(), 0, 0, 40, 30, p.dc(), 40, 30, 30 + k, 1);
        EXPECT_EQ(turned[size_t(k)], p.pixels()) << k;
    }
    EXPECT_TRUE(std::count(threads.begin(), threads.end(), 1) > 0) << "a band on a pool thread fans out no more";
}

TEST_F(Bands, AThreadsOwnCountIsItsCallsAloneAheadOfTheProcesss) {
    Korel32SetThreads(3);
    Korel32SetThreadsOfThread(1);
    int other = 0;
    std::thread([&] { other = kr32::threads_for_calls(); }).join();
    EXPECT_EQ(kr32::threads_for_calls(), 1);
    EXPECT_EQ(other, 3) << "another thread keeps the process's count";
    Korel32SetThreadsOfThread(2);
    EXPECT_EQ(kr32::threads_for_calls(), 2);
    Korel32SetThreadsOfThread(-1);
    EXPECT_EQ(kr32::threads_for_calls(), 3) << "forgotten, the process's count again";
    Korel32SetThreads(-1);
}
