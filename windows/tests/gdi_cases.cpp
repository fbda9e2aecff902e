// The cases of cases.h on the real GDI (run under Wine here): each case on
// pictures held in surfaces of every layout the library meets, compared
// with what the Linux build left. Prints a difference report per export and
// layout; exit code 1 when any case differs.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "case_file.h"
#include "cases.h"
#include "gdi_surface.h"

namespace {

using namespace kr32cases;

// The window cases (a display is needed: run under Xvfb here). Exit code
// 1 when any differs.
int window_cases_run(HMODULE library, const std::vector<Result>& expected) {
    const std::vector<WindowCase> windows = window_cases();
    // The window results come after those of all_cases() in the file, one for each seed, so window
    // case 2 with the second seed is at first + 5.
    const size_t first = all_cases().size() * std::size(kSeeds);
    Win32Host host;
    int differing = 0, run = 0;
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t k = 0; k < std::size(kSeeds); ++k) {
            // The lookup is by position; at() throws when the file holds too few results.
            const Result& want = expected.at(first + i * std::size(kSeeds) + k);
            // The label holds the case's options, so a file made from another list of window cases
            // stops the run with 2, apart from the 1 that means differing pixels.
            if (want.label != window_case_label(windows[i])) {
                std::printf("the case file does not match this program's window cases\n");
                return 2;
            }
            // The seed comes from the file, already derived from case and seed, so the window
            // shows the same picture as when the result was made.
            const std::vector<uint32_t> got = run_window_case(windows[i], want.seed, host, [&](const char* name) {
                return reinterpret_cast<void*>(GetProcAddress(library, name));
            });
            ++run;
            long pixels = 0;
            // Only the common length is compared here; the size test below catches the rest. A 23
            // x 17 window with a region gives 25 x 19 = 475 values, one without a region a single
            // 2.
            for (size_t j = 0; j < got.size() && j < want.pixels.size(); ++j) pixels += got[j] != want.pixels[j];
            const bool same = got.size() == want.pixels.size() && pixels == 0;
            std::printf("%-70s seed %-5u %s", want.label.c_str(), want.seed, same ? "same\n" : "DIFFERS");
            if (!same) {
                ++differing;
                std::printf(": %zu values, %zu expected, %ld differ\n", got.size(), want.pixels.size(), pixels);
            }
        }
    std::printf("%d window cases on the real GDI; %d differ\n", run, differing);
    // TerminateProcess writes out no stdio buffers, so the flush has to come before it.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), differing ? 1 : 0);
    return differing ? 1 : 0;
}

}  // namespace

// Milliseconds for one call of three exports on a 1024 x 1024 picture in
// each layout: direct views, converted views, one GDI call a pixel.
int speed(HMODULE library) {
    const int32_t n = 1024;
    // One picture serves all layouts and exports, so the times in a row differ by layout and not
    // by content.
    const std::vector<uint32_t> p = picture(n, n, 5);
    std::printf("%-14s", "ms a call");
    for (Layout layout : kLayouts) std::printf("  %-22.22s", layout_name(layout));
    std::printf("\n");
    for (const char* name : {"KR2GreyScale", "KR2Blur", "KR2Emboss"}) {
        std::printf("%-14s", name);
        void* f = reinterpret_cast<void*>(GetProcAddress(library, name));
        for (Layout layout : kLayouts) {
            // The effect writes over its own source, so each measurement gets a fresh surface. It
            // is filled before the clock starts, and the cost of SetPixelV stays out of the time.
            Surface s(layout, n, n, p);
            LARGE_INTEGER t0, t1, hz;
            QueryPerformanceFrequency(&hz);
            QueryPerformanceCounter(&t0);
            // KR2Emboss takes a colour as its last argument, the other two a number. The cast must
            // match the export's signature; KR2GreyScale goes through KR2Blur's, as in run_case.
            if (std::string(name) == "KR2Emboss") reinterpret_cast<decltype(&KR2Emboss)>(f)(s.dc, 0, 0, s.dc, n, n, 0x808080);
            else reinterpret_cast<decltype(&KR2Blur)>(f)(s.dc, 0, 0, s.dc, n, n, 5);
            QueryPerformanceCounter(&t1);
            // Ticks over ticks per second, in milliseconds: 30000 ticks at 10000000 a second print
            // as 3.0.
            std::printf("  %-22.1f", 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(hz.QuadPart));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // each line out once, as written
    // This form also has three arguments, so it must be tested before argv[2] is taken for a case
    // file.
    if (argc == 3 && std::string(argv[2]) == "--speed") {
        HMODULE library = LoadLibraryA(argv[1]);
        return library ? speed(library) : 2;
    }
    const bool windows = argc == 4 && std::string(argv[3]) == "--windows";
    if (argc != 3 && !windows) {
        std::fprintf(stderr, "usage: kr32_gdi_test KOREL32.DLL CASE-FILE [--windows] | --speed\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        std::fprintf(stderr, "kr32_gdi_test: cannot load %s\n", argv[1]);
        return 2;
    }
    std::vector<Result> expected;
    // False means that the file did not open or gave no complete record.
    if (!read_results(argv[2], expected)) {
        std::fprintf(stderr, "kr32_gdi_test: cannot read %s\n", argv[2]);
        return 2;
    }
    if (windows) return window_cases_run(library, expected);
    // The level a DLL that is not held to one picks on this processor.
    __builtin_cpu_init();
    std::printf("this processor: %s\n", __builtin_cpu_supports("x86-64-v4")   ? "x86-64-v4, the AVX-512 kernels"
                                         : __builtin_cpu_supports("x86-64-v3") ? "x86-64-v3, the AVX2 kernels"
                                                                               : "below x86-64-v3, the baseline kernels");
    const std::vector<Case> cases = all_cases();
    // Per export and layout: cases run, cases that differ, pixels that differ.
    struct Tally {
        // One tally covers all cases and seeds of an export in one layout; first names the
        // earliest one that differed.
        int cases = 0, differing = 0;
        long pixels = 0;
        std::string first;
    };
    // The inner key is the layout's enum value. Both maps are sorted, so the report lists exports
    // by name and layouts in enum order, whatever order the cases ran in.
    std::map<std::string, std::map<int, Tally>> tallies;
    size_t next = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        for (size_t k = 0; k < std::size(kSeeds); ++k) {
            // Moves on once per seed, not per layout, so all layouts are held against the same
            // record. The loops must nest as in make_cases.cpp, cases outside and seeds inside, or
            // the results no longer line up.
            const Result& want = expected.at(next++);
            for (Layout layout : kLayouts) {
                std::vector<uint32_t> got;
                // A new thread for each run, as when the case file was made, so that effects with
                // random numbers start from the same state. The join comes before got is used.
                std::thread([&] {
                    const std::vector<uint32_t> p = picture(kWidth, kHeight, want.seed);
                    Surface dest(layout, kWidth, kHeight, p), copy(layout, kWidth, kHeight, p),
                        second(layout, kSecondWidth, kSecondHeight, picture(kSecondWidth, kSecondHeight, want.seed + 7));
                    // For a name the DLL does not export, run_case returns at once and the picture
                    // stays as it was filled.
                    run_case(cases[i], dest.dc, copy.dc, second.dc, [&](const char* name) {
                        return reinterpret_cast<void*>(GetProcAddress(library, name));
                    });
                    // Read while the surface still exists: all three are destroyed when the
                    // thread's function ends.
                    got = dest.read();
                }).join();
                Tally& t = tallies[cases[i].name][static_cast<int>(layout)];
                ++t.cases;
                long differing = 0;
                for (size_t k = 0; k < got.size() && k < want.pixels.size(); ++k) differing += got[k] != want.pixels[k];
                // With the variable set to anything, shows the first three pixels of the first
                // differing case of each export, whether or not those three differ. The test for
                // no earlier difference works only before the tally is raised below.
                if (differing && std::getenv("KR32_GDI_DEBUG") && t.differing == 0 && layout == Layout::ColorrefDib) {
                    const std::vector<uint32_t> p = picture(kWidth, kHeight, want.seed);
                    for (size_t k = 0; k < 3; ++k)
                        std::printf("  %s pixel %zu: in %06x want %06x got %06x\n", want.label.c_str(), k, p[k],
                                    want.pixels[k], got[k]);
                }
                if (differing) {
                    ++t.differing;
                    t.pixels += differing;
                    if (t.first.empty()) t.first = want.label + " seed " + std::to_string(want.seed);
                }
            }
        }
    }
    int exports_differing = 0;
    for (const auto& [name, by_layout] : tallies) {
        bool any = false;
        for (const auto& [layout, t] : by_layout) any = any || t.differing;
        std::printf("%-16s %s\n", name.c_str(), any ? "DIFFERS" : "same pixels in every layout");
        exports_differing += any;
        for (const auto& [layout, t] : by_layout)
            if (t.differing)
                std::printf("    %-52s %d of %d cases, %ld pixels; first: %s\n", layout_name(Layout(layout)), t.differing,
                            t.cases, t.pixels, t.first.c_str());
    }
    // The number of layouts is part of the text and has to follow kLayouts.
    std::printf("%zu exports, %zu cases x %zu seeds x 4 layouts; %d exports differ\n", tallies.size(), cases.size(),
                std::size(kSeeds), exports_differing);
    std::fflush(stdout);
    // Ends here, without the library's detach (which can hang under Wine
    // with threads gone).
    TerminateProcess(GetCurrentProcess(), exports_differing ? 1 : 0);
    return exports_differing ? 1 : 0;
}
