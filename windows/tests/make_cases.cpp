// Runs every case of cases.h on our platform (the library's fast paths)
// and writes the pictures left to the case file the Windows test reads.
#include <dlfcn.h>

#include <cstdio>
#include <thread>

#include "case_file.h"
#include "cases.h"

namespace {

// Calls the library, loaded with dlopen, for each case and seed and keeps the pixels left together
// with label and seed. The memory cases run first, then the window cases, and everything is
// written in one go at the end. The reading side finds results by position, so this order must
// stay the same on both sides. Surface and PlatformHost supply the drawing surfaces and windows
// that the shared run functions work on.
struct Surface {
    // Must stay declared before bitmap, whose initialiser uses it.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap;
    Surface(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) : bitmap(CreateCompatibleBitmap(dc, w, h)) {
        SelectObject(dc, bitmap);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) SetPixelV(dc, x, y, pixels[size_t(y) * size_t(w) + size_t(x)]);
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Windows of our platform, shown when created.
struct PlatformHost {
    HWND open(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
        const HWND window = CreateHostWindow(x, y, w, h);
        HDC dc = GetDC(window);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) SetPixelV(dc, i, j, pixels[size_t(j) * size_t(w) + size_t(i)]);
        ReleaseDC(window, dc);
        return window;
    }
    // Empty, but run_window_case calls it on whatever host it is given.
    void settle() {}
    void close(HWND window) { DestroyHostWindow(window); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr32_gdi_cases FILE\n");
        return 2;
    }
    using namespace kr32cases;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a case.
    void* library = dlopen(KR32_LIBRARY_FILE, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "kr32_gdi_cases: cannot load %s\n", KR32_LIBRARY_FILE);
        return 1;
    }
    const std::vector<Case> cases = all_cases();
    std::vector<Result> results;
    for (size_t i = 0; i < cases.size(); ++i) {
        for (uint32_t seed : kSeeds) {
            // The derived seed is stored with the result, and the comparing side rebuilds the
            // pictures from it.
            Result r{case_label(cases[i]), seed_of(i, seed), {}};
            // On a fresh thread, as the Windows test runs it: random
            // effects start their numbers afresh.
            std::thread([&] {
                const std::vector<uint32_t> p = picture(kWidth, kHeight, r.seed);
                // The seed + 7 for the second picture must match the one in gdi_cases.cpp.
                Surface dest(kWidth, kHeight, p), copy(kWidth, kHeight, p),
                    second(kSecondWidth, kSecondHeight, picture(kSecondWidth, kSecondHeight, r.seed + 7));
                run_case(cases[i], dest.dc, copy.dc, second.dc, [&](const char* name) { return dlsym(library, name); });
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x) r.pixels.push_back(GetPixel(dest.dc, x, y));
            }).join();
            results.push_back(std::move(r));
        }
    }
    const std::vector<WindowCase> windows = window_cases();
    PlatformHost host;
    for (size_t i = 0; i < windows.size(); ++i)
        for (uint32_t seed : kSeeds) {
            // The index starts again at 0, so window cases reuse seeds of the first cases; label
            // and position tell them apart.
            Result r{window_case_label(windows[i]), seed_of(i, seed), {}};
            r.pixels = run_window_case(windows[i], r.seed, host, [&](const char* name) { return dlsym(library, name); });
            results.push_back(std::move(r));
        }
    if (!write_results(argv[1], results)) {
        std::fprintf(stderr, "kr32_gdi_cases: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu cases and %zu window cases, %zu results written to %s\n", cases.size(), windows.size(),
                results.size(), argv[1]);
    return 0;
}
