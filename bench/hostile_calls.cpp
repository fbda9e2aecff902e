// Calls whose arguments reach far beyond their surfaces (16 x 16 ones):
// their cost must follow the surfaces, not the sizes given. Time per call.
#include "bench_support.h"
#include "korel32.h"

namespace kr32::bench {

namespace {

struct Small {
    HDC dc = CreateCompatibleDC(0);
    Small() { SelectObject(dc, CreateCompatibleBitmap(dc, 16, 16)); }
};

// A 16 x 16 window shaped as an ellipse: no pixel view, so effects take
// their per-call walks on it.
struct ShapedWindow {
    HWND window = CreateHostWindow(0, 0, 16, 16);
    HDC dc = 0;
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
    static Small s, b;
    static ShapedWindow w;
    auto add = [](const char* name, auto call) {
        benchmark::RegisterBenchmark((std::string("hostile/") + name).c_str(), [call](benchmark::State& state) {
            per_call(state, call);
        })->Unit(benchmark::kMillisecond);
    };
    add("KR2GreyScale(0, 0, 0, 0, 65535, 65535, 4)", [] { KR2GreyScale(0, 0, 0, 0, 65535, 65535, 4); });
    add("KR2Contrast(0, 0, 0, 0, 65535, 65535, 150)", [] { KR2Contrast(0, 0, 0, 0, 65535, 65535, 150); });
    add("KR23DSystem(dc16, 65535, 65535, dc16, 65535, 65535, 1)",
        [] { KR23DSystem(s.dc, 65535, 65535, s.dc, 65535, 65535, 1); });
    add("KR2Emboss(0, 0, 0, 0, 65535, 65535, 0)", [] { KR2Emboss(0, 0, 0, 0, 65535, 65535, 0); });
    add("KR2XRay(0, 0, 0, 0, 65535, 65535, 1)", [] { KR2XRay(0, 0, 0, 0, 65535, 65535, 1); });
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
    add("KR2Magnify(shaped16, 8, 8, dc16, 0, 32767, 1)", [] { KR2Magnify(w.dc, 8, 8, s.dc, 0, 32767, 1); });
    add("KR2TileBmp(dc16, 65535, 65535, dcB16, 1, 1)", [] { KR2TileBmp(s.dc, 65535, 65535, b.dc, 1, 1); });
    add("KR2Texture(dc16, 65535, 65535, dcB16, 1, 1)", [] { KR2Texture(s.dc, 65535, 65535, b.dc, 1, 1); });
    add("KR2Sharp(shaped16, 0, 0, shaped16, 65535, 65535, 3)", [] { KR2Sharp(w.dc, 0, 0, w.dc, 65535, 65535, 3); });
}

}  // namespace kr32::bench
