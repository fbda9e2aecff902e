// The frame every effect benchmark shares: a large random picture, the
// baseline loop, and a summary that relates each export to both.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kr32_platform.h"

namespace kr32::bench {

// The picture side: 2048, or KR32_BENCH_SIZE (the test suite's smoke run
// uses a small one).
int32_t picture_size();

// A memory surface of picture_size() squared random pixels, made once.
HDC picture();

using Export = std::function<void(HDC dc, int32_t size)>;

// A second picture of the same size, and a tile-sized one (256 x 256), made
// once, for the effects that combine two pictures.
HDC second_picture();
HDC tile_picture();

struct ExportOptions {
    // Pixels one call works on; 0: the whole picture.
    double pixels_per_call = 0;
    // Run before each call, outside the timing (to restore a picture).
    std::function<void(HDC dc, int32_t size)> prepare;
};

// Registers `name`/fast and `name`/per_call: the export run in place over
// the whole picture, once on the fast paths and once held to one platform
// call per pixel.
void register_export(const std::string& name, Export run, ExportOptions options = {});

// An export run in place over the whole picture: its frame (picture, 0, 0,
// picture, n, n) followed by `options`.
template <class Export, class... Options>
void register_frame_export(const std::string& name, Export run, Options... options) {
    register_export(name, [=](HDC dc, int32_t n) { run(dc, 0, 0, dc, n, n, options...); });
}

// Each family's exports.
void register_colour_exports();
void register_spatial_exports();
void register_geometry_exports();
// The transitions and the window region, timed per call.
void register_window_benchmarks();
// Calls with sizes far beyond their surfaces, timed per call.
void register_hostile_calls();
// The library's sine and cosine beside the C library's.
void register_trig_benchmarks();

// Runs every registered benchmark, then prints for each export its
// Mpixel/s, its fraction of the baseline loop and its multiple of the
// per-call path.
int run_all(int argc, char** argv);

}  // namespace kr32::bench
