// The transitions and the window region: time per call, not a rate.
#include <random>

#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

namespace {

// Memory surfaces of a given size with random pixels, for one benchmark.
struct Surfaces {
    HDC src, dest;
    Surfaces(int32_t w, int32_t h) : src(CreateCompatibleDC(0)), dest(CreateCompatibleDC(0)) {
        SelectObject(src, CreateCompatibleBitmap(src, w, h));
        SelectObject(dest, CreateCompatibleBitmap(dest, w, h));
        std::mt19937 rng(1);
        for (int32_t y = 0; y < h; y += 3)
            for (int32_t x = 0; x < w; x += 5) SetPixelV(src, x, y, rng() & 0xFFFFFF);
    }
};

void transition(benchmark::State& state, int32_t (*t)(HDC, HDC, int32_t, int32_t, int32_t, int32_t), int32_t num) {
    static Surfaces s(1024, 768);
    for (auto _ : state) t(s.dest, s.src, 1024, 768, num, 0);
}

// An 800 x 600 window whose every other pixel of every row is the key:
// 240,000 runs to take away.
void window_region(benchmark::State& state) {
    HWND window = CreateHostWindow(0, 0, 800, 600);
    HDC dc = GetDC(window);
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowRgn(window, 0, 0);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) SetPixelV(dc, x, y, (x + y) % 2 ? 0x00FF00FF : 0x00404040);
        state.ResumeTiming();
        KR2TrsptRgn(window, 800, 600, 0x00FF00FF, 2);
    }
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
}

}  // namespace

void register_window_benchmarks() {
    benchmark::RegisterBenchmark("KR2TrsptRgn/800x600_busy", window_region)->Unit(benchmark::kMillisecond);
    struct Mode {
        const char* name;
        int32_t (*t)(HDC, HDC, int32_t, int32_t, int32_t, int32_t);
        int32_t modes;
    };
    for (const Mode& m : {Mode{"KR2Spin", KR2Spin, 8}, Mode{"KR2Wipe", KR2Wipe, 9}, Mode{"KR2Explode", KR2Explode, 5}}) {
        for (int32_t num = 1; num <= m.modes; ++num) {
            benchmark::RegisterBenchmark((std::string(m.name) + "/1024x768_mode_" + std::to_string(num)).c_str(),
                                         [m, num](benchmark::State& s) { transition(s, m.t, num); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
}

}  // namespace kr32::bench
