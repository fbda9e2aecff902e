/*
 * Supplies the pictures, timing loops and summary table that the effect benchmarks share. Exports
 * are registered first, each as three benchmarks that differ in path or thread count; run_all then
 * runs them and joins the measured rates back to the exports by benchmark name, so the name
 * suffixes must match on both sides. Effects run in place on the one surface from picture(), so
 * its pixels carry over from call to call and benchmark to benchmark unless a prepare step resets
 * them.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "korel32_control.h"
#include "pixels.h"

namespace kr32::bench {

int32_t picture_size() {
    static const int32_t size = [] {
        // Read once, on the first call. "512" gives 512; "abc" (atoi returns 0), "-5" and "9000"
        // all fall back to 2048.
        const char* env = std::getenv("KR32_BENCH_SIZE");
        const int32_t n = env ? std::atoi(env) : 0;
        return n > 0 && n <= 8192 ? n : 2048;
    }();
    return size;
}

namespace {

HDC random_surface(int32_t width, int32_t height, uint32_t seed) {
    HDC d = CreateCompatibleDC(0);
    HBITMAP b = CreateCompatibleBitmap(d, width, height);
    SelectObject(d, b);
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::mt19937 rng(seed);
    // The mask keeps the top byte zero, and the fixed seed gives the same pixels in each run.
    for (auto& c : pixels) c = rng() & 0x00FFFFFF;
    SetBitmapPixels(b, pixels.data(), pixels.size());
    return d;
}

}  // namespace

HDC picture() {
    static const HDC dc = random_surface(picture_size(), picture_size(), 2048);
    return dc;
}

HDC second_picture() {
    // Same size as picture() but another seed, so an effect that combines the two meets differing
    // pixels.
    static const HDC dc = random_surface(picture_size(), picture_size(), 4096);
    return dc;
}

HDC tile_picture() {
    static const HDC dc = random_surface(256, 256, 256);
    return dc;
}

namespace {

void set_rate(benchmark::State& state, double pixels_per_call = 0) {
    // One iteration's pixels; the library multiplies by the iterations and divides by the elapsed
    // time. At size 2048 that is 4,194,304 pixels, so 1 ms a call shows as about 4.19G/s.
    const double pixels = pixels_per_call > 0 ? pixels_per_call : double(picture_size()) * double(picture_size());
    // Pixels per second; the console shows it scaled (4.9G/s is 4,900 Mpixel/s).
    state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Built for the same instruction sets as the effects' row loops.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void invert(uint32_t* p, size_t n) {
    // Flips the three colour bytes and leaves the top byte alone; a second pass restores the
    // pixels.
    for (size_t i = 0; i < n; ++i) p[i] ^= 0x00FFFFFFu;
}

// The memory-speed limit of a per-pixel effect: invert every pixel in place
// through the pixel view, row by row (rows start on cache lines, as every
// surface's do).
void baseline(benchmark::State& state) {
    SurfacePixels view;
    LockSurfacePixels(picture(), &view);
    for (auto _ : state) {
        // Goes by rows because the stride, counted in pixels, may be larger than the width.
        for (int32_t y = 0; y < view.height; ++y)
            invert(view.base + static_cast<size_t>(y) * static_cast<size_t>(view.stride), static_cast<size_t>(view.width));
        // Makes the compiler treat the written pixels as read, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    UnlockSurfacePixels(picture(), 0);
    set_rate(state);
}

// Collects each run's rate while the console reporter prints as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            // With five repetitions the single runs fail the test above, and only the aggregate
            // called "median" is kept.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) continue;
            auto it = run.counters.find("pixels/s");
            if (it == run.counters.end()) continue;
            std::string name = run.run_name.str();
            const std::string suffix = "/real_time";
            // UseRealTime adds this suffix to the name: "KR2Blur/fast/real_time" is stored as
            // "KR2Blur/fast", the key run_all looks up.
            if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
            rates[name] = it->second.value / 1e6;
        }
    }
    std::map<std::string, double> rates;
};

std::vector<std::string>& export_names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void register_export(const std::string& name, Export run, ExportOptions options) {
    // Registration order is also the row order of the summary.
    export_names().push_back(name);
    // One thread (the fast and per-call paths), and two threads.
    auto body = [run, options](benchmark::State& state, bool per_call, int threads = 1) {
        // Set before the loop, so that switching path and thread count isn't timed.
        force_reference_path(per_call);
        Korel32SetThreads(threads);
        for (auto _ : state) {
            // An empty prepare skips the pause and resume too, which have a cost of their own.
            if (options.prepare) {
                state.PauseTiming();
                options.prepare(picture(), picture_size());
                state.ResumeTiming();
            }
            run(picture(), picture_size());
        }
        // Reset both settings, so they don't carry over into benchmarks that set neither.
        force_reference_path(false);
        Korel32SetThreads(-1);
        set_rate(state, options.pixels_per_call);
    };
    // The lambda copies body, since the benchmark runs long after register_export has returned.
    benchmark::RegisterBenchmark((name + "/fast").c_str(), [body](benchmark::State& s) { body(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/per_call").c_str(), [body](benchmark::State& s) { body(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/two_threads").c_str(), [body](benchmark::State& s) { body(s, false, 2); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

int run_all(int argc, char** argv) {
    benchmark::RegisterBenchmark("baseline_invert_in_place", baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Removes the flags it knows from argv; whatever is left ends the program with 1 below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A reference, so that a baseline timed by the second run below shows up here too.
    const auto& rates = reporter.rates;
    // The summary divides by the baseline: time it also when the filter
    // left it out.
    const bool any_export = std::any_of(export_names().begin(), export_names().end(),
                                        [&](const std::string& name) { return rates.count(name + "/fast") > 0; });
    if (any_export && rates.count("baseline_invert_in_place") == 0)
        benchmark::RunSpecifiedBenchmarks(&reporter, "^baseline_invert_in_place");
    // A benchmark that didn't run or failed reads as 0, which the divisions below test for.
    auto rate = [&](const std::string& name) {
        auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    const double base = rate("baseline_invert_in_place");
    std::printf("\n%d x %d in place; Mpixel/s on one thread (baseline %.0f) and on two\n", picture_size(),
                picture_size(), base);
    std::printf("%-24s %12s %14s %12s %12s %10s\n", "export", "Mpixel/s", "of baseline", "x per-call", "2 threads",
                "x 1 thread");
    for (const std::string& name : export_names()) {
        const double fast = rate(name + "/fast"), slow = rate(name + "/per_call"), two = rate(name + "/two_threads");
        // No fast rate, no row: the ratios are all relative to it.
        if (fast == 0) continue;
        // With baseline 4900, fast 2450, per-call 49 and two threads 4410, the row shows 2450,
        // 0.50, 50.0, 4410 and 1.80.
        std::printf("%-24s %12.0f %14.2f %12.1f %12.0f %10.2f\n", name.c_str(), fast, base > 0 ? fast / base : 0.0,
                    slow > 0 ? fast / slow : 0.0, two, two > 0 ? two / fast : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace kr32::bench
