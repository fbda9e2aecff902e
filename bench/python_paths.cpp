// The Python package's paths timed from C++: each effect run on a picture
// held in an RGB(A) buffer exactly as korel32 runs it (the same code, no
// Python), beside the bare export on a surface that already holds the
// picture. bench/python_bench.py runs this and sets Python's times beside
// these.
//
//   kr32_picture_bench [size] [rounds]
//
// prints one line per effect and path: "<export> <path> <median ms>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "export_call.h"
#include "memory_surface.h"
#include "option_specs.h"
#include "picture_call.h"

using kr32py::Order;
using kr32py::Pixels;

namespace {

double milliseconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const kr32app::Effect& effect_named(const char* name) {
    if (const kr32app::Effect* e = kr32app::effect_of_export(name)) return *e;
    std::abort();
}

Pixels pixels(uint8_t* data, int n, int channels, Order order) {
    return Pixels{data, n, n, channels, std::ptrdiff_t(n) * channels, channels, 1, order};
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2048;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    if (n < 1 || rounds < 1) return 2;
    std::mt19937 random(7);
    std::vector<uint8_t> rgb(size_t(n) * n * 3), rgba(size_t(n) * n * 4);
    for (uint8_t& b : rgb) b = uint8_t(random());
    for (uint8_t& b : rgba) b = uint8_t(random());
    kr32app::MemorySurface surface(n, n);
    SurfacePixels view;
    if (!surface.ok() || !LockSurfacePixels(surface.dc(), &view)) return 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) view.base[std::ptrdiff_t(y) * view.stride + x] = uint32_t(random()) & 0xFFFFFF;
    UnlockSurfacePixels(surface.dc(), 1);

    for (const char* name : {"KR2GreyScale", "KR2Blur", "KR2RotBmp"}) {
        const kr32app::Effect& e = effect_named(name);
        kr32py::Request rq;
        rq.effect = &e;
        for (const kr32app::OptionSpec& o : kr32app::option_specs(e)) rq.values[o.name] = o.initial;
        std::vector<uint8_t> kept_out(rgb.size());
        auto run = [&](const std::vector<uint8_t>& in, int channels, Order order, bool in_place,
                       uint8_t* given_out = nullptr) {
            rq.picture = pixels(const_cast<uint8_t*>(in.data()), n, channels, order);
            std::unique_ptr<uint8_t[]> fresh;
            Pixels out = rq.picture;
            if (given_out) {
                out.data = given_out;
            } else if (!in_place) {  // a new picture each time, as NumPy's np.empty gives
                fresh.reset(new uint8_t[in.size()]);
                out.data = fresh.get();
            }
            const std::string error = kr32py::run(rq, out, nullptr);
            if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
        };
        struct Path {
            const char* name;
            std::function<void()> run;
            std::vector<double> times;
        };
        std::vector<Path> paths = {
            {"export", [&] {
                 kr32app::ExportArgs a;
                 a.dest = a.source = surface.dc();
                 a.width = a.height = n;
                 a.num = int(rq.values["Num"]), a.angle = int(rq.values["Angle"]);
                 kr32app::call_export(e.signature.call, kr32py::export_named(name), a);
             }},
            {"rgba_in_place", [&] { run(rgba, 4, Order::Rgb, true); }},
            {"rgba_new", [&] { run(rgba, 4, Order::Rgb, false); }},
            {"rgb_new", [&] { run(rgb, 3, Order::Rgb, false); }},
            {"rgb_out", [&] { run(rgb, 3, Order::Rgb, false, kept_out.data()); }},
            {"bgr_new", [&] { run(rgb, 3, Order::Bgr, false); }},
        };
        // Taking turns, so that the machine's moods fall on every path alike.
        for (int r = 0; r < rounds; ++r)
            for (Path& p : paths) p.times.push_back(milliseconds(p.run));
        for (Path& p : paths) {
            std::nth_element(p.times.begin(), p.times.begin() + rounds / 2, p.times.end());
            std::printf("%s %s %.3f\n", name, p.name, p.times[size_t(rounds / 2)]);
        }
    }
    return 0;
}
