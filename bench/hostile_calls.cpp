// Calls whose arguments reach far beyond their surfaces (16 x 16 ones):
// their cost must follow the surfaces, not the sizes given. Time per call.
#include <string>

#include "bench_support.h"
#include "korel32.h"
#include "support/hostile_table.h"

namespace kr32::bench {

namespace {

// The context is made by the member initializer, before the constructor body selects a bitmap into
// it. Nothing releases either one, which suits the static objects below.
struct Small {
    HDC dc = CreateCompatibleDC(0);
    Small() { SelectObject(dc, CreateCompatibleBitmap(dc, 16, 16)); }
};

struct Large {
    HDC dc = CreateCompatibleDC(0);
    Large(int32_t w, int32_t h) { SelectObject(dc, CreateCompatibleBitmap(dc, w, h)); }
};

// A 16 x 16 window shaped as an ellipse: no pixel view, so effects take
// their per-call walks on it.
struct ShapedWindow {
    HWND window = CreateHostWindow(0, 0, 16, 16);
    HDC dc = 0;
    // The region is set before the context is taken, so the context is obtained from a window that
    // already has its shape.
    ShapedWindow() {
        SetWindowRgn(window, CreateEllipticRgn(0, 0, 16, 16), 1);
        dc = GetDC(window);
    }
};

template <class Call>
void per_call(benchmark::State& state, Call call) {
    for (auto _ : state) call();
}

}  // namespace

void register_hostile_calls() {
    // Static, because the benchmarks run after this function has returned. It also lets the
    // lambdas below use these objects without capturing them.
    static Small s, b;
    static ShapedWindow w;
    // The name is copied into a new string and the call into the benchmark, so both may be
    // temporaries. These benchmarks do not go through register_export, so they appear in the
    // console report but get no row in the summary.
    auto add = [](const char* name, auto call) {
        benchmark::RegisterBenchmark((std::string("hostile/") + name).c_str(), [call](benchmark::State& state) {
            per_call(state, call);
        })->Unit(benchmark::kMillisecond);
    };
    // All handles are 0 here, so there is no surface behind a size of 65535 x 65535, which would
    // be 4,294,836,225 pixels.
    add("KR2GreyScale(0, 0, 0, 0, 65535, 65535, 4)", [] { KR2GreyScale(0, 0, 0, 0, 65535, 65535, 4); });
    add("KR2Contrast(0, 0, 0, 0, 65535, 65535, 150)", [] { KR2Contrast(0, 0, 0, 0, 65535, 65535, 150); });
    // The destination starts at 65535, 65535, far outside the 16 x 16 bitmap, so no pixel of the
    // block can land on it.
    add("KR23DSystem(dc16, 65535, 65535, dc16, 65535, 65535, 1)",
        [] { KR23DSystem(s.dc, 65535, 65535, s.dc, 65535, 65535, 1); });
    add("KR2Emboss(0, 0, 0, 0, 65535, 65535, 0)", [] { KR2Emboss(0, 0, 0, 0, 65535, 65535, 0); });
    add("KR2XRay(0, 0, 0, 0, 65535, 65535, 1)", [] { KR2XRay(0, 0, 0, 0, 65535, 65535, 1); });
    // The same export on a window without a pixel view, where a walk over the whole requested size
    // would cost a platform call for each of over four thousand million pixels.
    add("KR2GreyScale(shaped16, 0, 0, shaped16, 65535, 65535, 4)",
        [] { KR2GreyScale(w.dc, 0, 0, w.dc, 65535, 65535, 4); });
    add("KR2Wave(dc16, 65535, 65535, dc16, 1, 1, 1)", [] { KR2Wave(s.dc, 65535, 65535, s.dc, 1, 1, 1); });
    add("KR2Diffuse(dc16, 0, 0, dc16, 16, 16, -65536)", [] { KR2Diffuse(s.dc, 0, 0, s.dc, 16, 16, -65536); });
    add("KR2Papers(dc16, 0, 0, dc16, 65535, 65535, -1)", [] { KR2Papers(s.dc, 0, 0, s.dc, 65535, 65535, -1); });
    add("KR2Blur(0, 65000, 0, 0, 1, 65535, -65536)", [] { KR2Blur(0, 65000, 0, 0, 1, 65535, -65536); });
    add("KR2Blur(dc16, 0, 0, dc16, 65535, 65535, -3)", [] { KR2Blur(s.dc, 0, 0, s.dc, 65535, 65535, -3); });
    add("KR2Mix(dc16, 0, 0, 40000, 40000, dcB16, 16, 16, 50)",
        [] { KR2Mix(s.dc, 0, 0, 40000, 40000, b.dc, 16, 16, 50); });
    add("KR2Invert(dc16, 0, 0, dc16, 65535, 65535)", [] { KR2Invert(s.dc, 0, 0, s.dc, 65535, 65535); });
    add("KR2Flip(dc16, 0, 0, dc16, 65535, 65535, 4, 1)", [] { KR2Flip(s.dc, 0, 0, s.dc, 65535, 65535, 4, 1); });
    add("KR2Outline(dc16, 0, 0, dc16, 65535, 65535, 4)", [] { KR2Outline(s.dc, 0, 0, s.dc, 65535, 65535, 4); });
    add("KR2ZSave(dc16, window16, 0, 0, 65535, 65535)", [] { KR2ZSave(s.dc, w.window, 0, 0, 65535, 65535); });
    // The lens is twice its ray on a side, so a ray of 32767 asks for 65534 x 65534 pixels around
    // the middle of a 16 x 16 window.
    add("KR2Magnify(shaped16, 8, 8, dc16, 0, 32767, 1)", [] { KR2Magnify(w.dc, 8, 8, s.dc, 0, 32767, 1); });
    add("KR2TileBmp(dc16, 65535, 65535, dcB16, 1, 1)", [] { KR2TileBmp(s.dc, 65535, 65535, b.dc, 1, 1); });
    add("KR2Texture(dc16, 65535, 65535, dcB16, 1, 1)", [] { KR2Texture(s.dc, 65535, 65535, b.dc, 1, 1); });
    add("KR2Sharp(shaped16, 0, 0, shaped16, 65535, 65535, 3)", [] { KR2Sharp(w.dc, 0, 0, w.dc, 65535, 65535, 3); });
    // Copies of a 65535 x 65535 block and animations of 65535 frames (no pauses).
    add("KR2Explode(dc16, dc16, 65535, 65535, 1, 0)", [] { KR2Explode(s.dc, s.dc, 65535, 65535, 1, 0); });
    add("KR2FillArea(dc16, 3, 3, 65535, 65535, dcB16, 16, 16, 0, 3)",
        [] { KR2FillArea(s.dc, 3, 3, 65535, 65535, b.dc, 16, 16, 0, 3); });
    add("KR2RotBmp(dc16, 0, 0, 65535, 65535, dc16, 65535, 65535, 30, 1)",
        [] { KR2RotBmp(s.dc, 0, 0, 65535, 65535, s.dc, 65535, 65535, 30, 1); });
    add("KR2RotFrame(dc16, 65535, dc16, 65535, 65535, 30)", [] { KR2RotFrame(s.dc, 65535, s.dc, 65535, 65535, 30); });
    // The number is captured by value, because the loop variable is gone by the time the benchmark
    // runs. It is also part of the name, so each variant can be filtered on its own.
    for (int32_t num : {1, 2, 3, 5, 7, 8})
        add(("KR2Spin(dc16, dc16, 65535, 65535, " + std::to_string(num) + ", 0)").c_str(),
            [num] { KR2Spin(s.dc, s.dc, 65535, 65535, num, 0); });
    add("KR2Spin(dc16, dc16, 65535, 16, 8, 2147483647)", [] { KR2Spin(s.dc, s.dc, 65535, 16, 8, 2147483647); });
    for (int32_t num : {1, 2, 6})
        add(("KR2Wipe(dc16, dc16, 65535, 65535, " + std::to_string(num) + ", 0)").c_str(),
            [num] { KR2Wipe(s.dc, s.dc, 65535, 65535, num, 0); });
    // The screen (1024 x 768 here) in place, and a large picture tiled from itself.
    add("KR2Texture(screen, 255, 248, screen, 1, 5)", [] {
        // The screen's context is fetched once, on the first call, and reused, so repeated calls
        // do not take a new one each time.
        static HDC screen = GetDC(0);
        KR2Texture(screen, 255, 248, screen, 1, 5);
    });
    add("KR2GreyScale(screen, 0, 0, screen, 65535, 65535, 4)", [] {
        static HDC screen = GetDC(0);
        KR2GreyScale(screen, 0, 0, screen, 65535, 65535, 4);
    });
    // 8000 x 8000 is 64 million pixels, about 256 MB at four bytes each. One surface serves all
    // the calls below, each starting from what the last one left.
    static Large p8000(8000, 8000);
    add("KR2TileBmp(p8000, 8000, 8000, p8000, 100, 100)", [] { KR2TileBmp(p8000.dc, 8000, 8000, p8000.dc, 100, 100); });
    // Effects that copy through a scratch surface, beside one that does not.
    add("KR2Invert(p8000, 0, 0, p8000, 8000, 8000)", [] { KR2Invert(p8000.dc, 0, 0, p8000.dc, 8000, 8000); });
    add("KR2Flip(p8000, 0, 0, p8000, 8000, 8000, 1, 1)", [] { KR2Flip(p8000.dc, 0, 0, p8000.dc, 8000, 8000, 1, 1); });
    add("KR2Outline(p8000, 0, 0, p8000, 8000, 8000, 4)", [] { KR2Outline(p8000.dc, 0, 0, p8000.dc, 8000, 8000, 4); });
    add("KR2GreyScale(p8000, 0, 0, p8000, 8000, 8000, 4)", [] { KR2GreyScale(p8000.dc, 0, 0, p8000.dc, 8000, 8000, 4); });
    // A long bitmap across a long destination: the work follows the pixels
    // of both, not their sides multiplied.
    static Large row65535(65535, 1), column65535(2, 65535);
    // The two bitmaps hold 65,535 and 131,070 pixels, while the sides given multiply to over four
    // thousand million, so a walk over the full rectangle would stand out at once.
    add("KR2Texture(row65535, 65535, 65535, column65535, 1, 1)",
        [] { KR2Texture(row65535.dc, 65535, 65535, column65535.dc, 1, 1); });
    // A negative height together with a fractional scale: the size itself is out of range here,
    // not just larger than the surface.
    add("KR2Stretch(dc16, dc16, 2, -14, 1, 5.9)", [] { KR2Stretch(s.dc, s.dc, 2, -14, 1, 5.9); });
    add("KR2Zoom(dc16, dc16, 65535, 65535, 30000)", [] { KR2Zoom(s.dc, s.dc, 65535, 65535, 30000); });

    // Every export with every kind of handle in each of its places, sizes
    // 65535: one call each, milliseconds.
    static const std::vector<test::HostileExport> exports = test::hostile_exports();
    // Made once and shared by all the cases. It is held through a pointer that is never deleted,
    // so its destructor does not run at exit.
    static test::HostileHandles* handles = new test::HostileHandles;
    for (const test::HostileCase& c : test::hostile_cases(exports)) {
        // The case is copied into the benchmark, since the loop's vector is a temporary that is
        // gone before the benchmarks run.
        benchmark::RegisterBenchmark(("handles/" + c.name).c_str(), [c](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                // The handles are reset before each call, so a case does not depend on what an
                // earlier one did to them. The pause keeps this work and the choice of handles out
                // of the measured time.
                handles->reset();
                const test::CallHandles h = handles->with(c.place, c.kind);
                state.ResumeTiming();
                c.call->call(h);
            }
        })->Unit(benchmark::kMillisecond)->Iterations(1);
    }
}

}  // namespace kr32::bench
