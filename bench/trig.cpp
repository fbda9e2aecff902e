// The library's correctly rounded sine and cosine beside the C library's,
// on the arguments the effects pass: what exact rounding costs a call.
#include <cmath>

#include "bench_support.h"
#include "trig.h"

namespace kr32::bench {

namespace {

// Angle * 3.14159265358979 / 180 over a spread of 32-bit angles.
double angle_of(int64_t i) { return kr32::angle_radians(static_cast<int32_t>(i * 2654435761LL)); }

}  // namespace

void register_trig_benchmarks() {
    benchmark::RegisterBenchmark("trig/sine_of_column/library", [](benchmark::State& state) {
        int64_t x = 0;
        for (auto _ : state) benchmark::DoNotOptimize(kr32::sine(double(x++ % 65535)));
    });
    benchmark::RegisterBenchmark("trig/sine_of_column/libc", [](benchmark::State& state) {
        int64_t x = 0;
        for (auto _ : state) benchmark::DoNotOptimize(std::sin(double(x++ % 65535)));
    });
    benchmark::RegisterBenchmark("trig/sin_cos_of_angle/library", [](benchmark::State& state) {
        int64_t i = 0;
        for (auto _ : state) benchmark::DoNotOptimize(kr32::sin_cos(angle_of(i++)));
    });
    benchmark::RegisterBenchmark("trig/sin_cos_of_angle/libc", [](benchmark::State& state) {
        int64_t i = 0;
        for (auto _ : state) {
            const double t = angle_of(i++);
            benchmark::DoNotOptimize(std::sin(t));
            benchmark::DoNotOptimize(std::cos(t));
        }
    });
}

}  // namespace kr32::bench
