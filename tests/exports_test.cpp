// The library loaded by file name at run time, as the demonstration
// program loads it: every export found by name and safe with null handles.
#include <dirent.h>
#include <dlfcn.h>
#include <fenv.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"
#include "korel32.h"
#include "korel32_control.h"
#include "support/surface.h"

#ifndef KR32_LIBRARY_FILE
#error "KR32_LIBRARY_FILE names the built libKorel32.so"
#endif

namespace {

// The library is loaded once for the suite and its handle shared by the tests. A failed load
// leaves the handle null, so each test asserts it first and prints dlerror().
class Library : public testing::Test {
protected:
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not in a
    // later call. RTLD_LOCAL keeps the names out of the global scope, to be found through this
    // handle.
    static void SetUpTestSuite() { handle = dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL); }
    template <class F>
    static F find(const char* name) {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    static void* handle;
};
void* Library::handle = nullptr;

// Each export with its own signature, called with null handles and zeros.
#define KR32_EXPORTS(X)                                                                                        \
    X(KR23DSystem) X(KR2Blend) X(KR2Blur) X(KR2Contrast) X(KR2Diffuse) X(KR2Emboss) X(KR2Evanescent)           \
    X(KR2Explode) X(KR2Exposure) X(KR2FillArea) X(KR2FillColor) X(KR2Filter) X(KR2Flip) X(KR2Ghost)            \
    X(KR2Gradient) X(KR2GreyCol) X(KR2GreyScale) X(KR2Grid) X(KR2Hard) X(KR2Invert) X(KR2Laser)                \
    X(KR2Magnify) X(KR2Mask) X(KR2Medium) X(KR2Mix) X(KR2Monochrome) X(KR2Mosaic) X(KR2Neon)                   \
    X(KR2Opalescent) X(KR2Outline) X(KR2Palette) X(KR2Papers) X(KR2Pastel) X(KR2Precious) X(KR2RotBmp)         \
    X(KR2RotFrame) X(KR2Sharp) X(KR2Soften) X(KR2Solarize) X(KR2Special) X(KR2Spin) X(KR2SpotLight)            \
    X(KR2Stretch) X(KR2Texture) X(KR2TileBmp) X(KR2TrsptRgn) X(KR2TubeLight) X(KR2ValRGB) X(KR2Wave)           \
    X(KR2WebColors) X(KR2Wipe) X(KR2XRay) X(KR2Zoom) X(KR2ZSave)

// Calls f with every argument zero (integers, handles and doubles alike).
template <class R, class... Args>
R call_with_zeros(R (*f)(Args...)) {
    // The parameter types are deduced from the function pointer, and Args{} makes a zero of each.
    return f(Args{}...);
}

}  // namespace

TEST_F(Library, AllFiftyFourExportsAreFoundAndReturnZeroWithNullHandles) {
    ASSERT_NE(handle, nullptr) << dlerror();
    std::vector<std::string> found;
// The signature comes from the header through decltype, which does not refer to the linked symbol,
// so the call goes through the address dlsym found. A missing export is reported and skipped, and
// the remaining ones are still checked.
#define CHECK_EXPORT(name)                                                 \
    {                                                                      \
        auto f = find<decltype(&name)>(#name);                             \
        EXPECT_NE(f, nullptr) << #name;                                    \
        if (f) {                                                           \
            EXPECT_EQ(call_with_zeros(f), 0) << #name;                     \
            found.push_back(#name);                                        \
        }                                                                  \
    }
    KR32_EXPORTS(CHECK_EXPORT)
#undef CHECK_EXPORT
    EXPECT_EQ(found.size(), 54u);
    EXPECT_EQ(dlsym(handle, "random_draw"), nullptr) << "internals stay hidden";
}

TEST_F(Library, TheFirstRandomEffectOnANewThreadAlwaysDrawsTheSame) {
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto diffuse = find<decltype(&KR2Diffuse)>("KR2Diffuse");
    ASSERT_NE(diffuse, nullptr);
    // Each run has a new thread and a picture filled from the same seed. The join comes before out
    // is returned, so the pixels are complete when read.
    auto first_call = [&] {
        std::vector<uint32_t> out;
        std::thread([&] {
            kr32::test::Picture p(40, 30);
            p.randomise(8);
            diffuse(p.dc(), 0, 0, p.dc(), 40, 30, 6);
            out = p.pixels();
        }).join();
        return out;
    };
    const auto a = first_call(), b = first_call();
    EXPECT_EQ(a, b);
    kr32::test::Picture p(40, 30), q(40, 30);
    p.randomise(8);
    q.randomise(8);
    // Both calls share one thread and start from equal pictures, so a difference can come just
    // from the random sequence having moved on.
    std::thread([&] {
        diffuse(p.dc(), 0, 0, p.dc(), 40, 30, 6);
        diffuse(q.dc(), 0, 0, q.dc(), 40, 30, 6);
    }).join();
    EXPECT_NE(p.pixels(), q.pixels()) << "a second call on the thread draws on";
}

namespace {

// How a caller may have set the floating-point unit before it calls.
struct CallerSetting {
    const char* what;
    std::function<void()> set;
};
const CallerSetting kCallerSettings[] = {
    {"rounding toward zero", [] { fesetround(FE_TOWARDZERO); }},
    {"rounding upward", [] { fesetround(FE_UPWARD); }},
    {"rounding downward", [] { fesetround(FE_DOWNWARD); }},
    {"denormals flushed to zero and taken as zero", [] { _mm_setcsr(_mm_getcsr() | 0x8040); }},
    {"invalid operation, division by zero and overflow trapped",
     [] { feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }},
};

// A call on a picture held in `dest`, with a copy of it in `copy`.
struct DoubleCall {
    const char* what;
    std::function<void(void* library, HDC dest, HDC copy)> call;
};

template <class F>
F named(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

constexpr int32_t kW = 181, kH = 133;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();

// The exports whose arithmetic takes doubles (turns, scales, light, the
// gradient's shapes, the wave's sine, pastel's tones), on a picture large
// enough for a last-bit difference to move pixels; and non-finite scales.
std::vector<DoubleCall> double_calls() {
    std::vector<DoubleCall> calls;
    for (int32_t angle : {30, 90, 215})
        calls.push_back({"KR2RotBmp", [angle](void* l, HDC d, HDC c) {
                             named<decltype(&KR2RotBmp)>(l, "KR2RotBmp")(d, 0, 0, kW, kH, c, kW, kH, angle, 1);
                         }});
    calls.push_back({"KR2RotFrame", [](void* l, HDC d, HDC c) {
                         named<decltype(&KR2RotFrame)>(l, "KR2RotFrame")(d, kW, c, kW / 2, kH / 2, 37);
                     }});
    for (double f : {0.7, 1.3, kNaN, kInf, -kInf})
        calls.push_back({"KR2Zoom", [f](void* l, HDC d, HDC c) { named<decltype(&KR2Zoom)>(l, "KR2Zoom")(d, c, kW, kH, f); }});
    for (auto [w, h] : {std::pair{0.6, 1.7}, {1.3, 0.45}, {kNaN, 1.0}, {1.0, kNaN}, {kInf, 0.5}})
        calls.push_back({"KR2Stretch", [w = w, h = h](void* l, HDC d, HDC c) {
                             named<decltype(&KR2Stretch)>(l, "KR2Stretch")(d, c, kW, kH, w, h);
                         }});
    for (int32_t radius : {17, 60})
        calls.push_back({"KR2SpotLight", [radius](void* l, HDC d, HDC) {
                             named<decltype(&KR2SpotLight)>(l, "KR2SpotLight")(d, 90, 66, radius, 0x80C0FF);
                         }});
    for (int32_t mode = 1; mode <= 5; ++mode)
        calls.push_back({"KR2Gradient", [mode](void* l, HDC d, HDC) {
                             named<decltype(&KR2Gradient)>(l, "KR2Gradient")(d, kW, kH, 0x102030, 0xF0E0D0, mode);
                         }});
    for (int32_t num : {3, 20})
        calls.push_back({"KR2Wave", [num](void* l, HDC d, HDC) {
                             named<decltype(&KR2Wave)>(l, "KR2Wave")(d, 0, 0, d, kW, kH, num);
                         }});
    calls.push_back({"KR2TubeLight", [](void* l, HDC d, HDC) {
                         named<decltype(&KR2TubeLight)>(l, "KR2TubeLight")(d, 0, 0, d, kW, kH, 0x3080F0, 60, 1);
                     }});
    calls.push_back({"KR2Pastel", [](void* l, HDC d, HDC) {
                         named<decltype(&KR2Pastel)>(l, "KR2Pastel")(d, 0, 0, d, kW, kH);
                     }});
    calls.push_back({"KR2Magnify", [](void* l, HDC d, HDC c) {
                         named<decltype(&KR2Magnify)>(l, "KR2Magnify")(d, 90, 66, c, 0, 40, 3);
                     }});
    return calls;
}

// The pixels `call` leaves, made on a fresh thread set as `setting` says
// (none: as the thread starts); whether the caller's settings, flags
// included, came back as they were.
std::vector<uint32_t> pixels_after(void* library, const std::function<void(void*, HDC, HDC)>& call,
                                   const CallerSetting* setting, bool& settings_kept) {
    std::vector<uint32_t> pixels;
    std::thread([&] {
        kr32::test::Picture dest(kW, kH), copy(kW, kH);
        dest.randomise(5);
        copy.randomise(5);
        if (setting) setting->set();
        feraiseexcept(FE_INEXACT);  // a flag of the caller's own
        fenv_t before, after;
        fegetenv(&before);
        const unsigned mxcsr_before = _mm_getcsr();
        call(library, dest.dc(), copy.dc());
        const unsigned mxcsr_after = _mm_getcsr();
        fegetenv(&after);
        settings_kept = mxcsr_after == mxcsr_before && before.__control_word == after.__control_word &&
                        (before.__status_word & 0x3F) == (after.__status_word & 0x3F);
        fesetenv(FE_DFL_ENV);
        pixels = dest.pixels();
    }).join();
    return pixels;
}

}  // namespace

TEST_F(Library, EveryExportDrawsTheSameWhateverTheCallersFloatingPointSettings) {
    ASSERT_NE(handle, nullptr) << dlerror();
    // The exports whose arithmetic takes doubles, on large pictures, and
    // every export on the cases the Windows build is held to.
    std::vector<DoubleCall> calls = double_calls();
    for (const kr32cases::Case& c : kr32cases::all_cases())
        calls.push_back({c.name, [c](void* l, HDC d, HDC copy) {
                             kr32cases::run_case(c, d, copy, copy, [l](const char* n) { return dlsym(l, n); });
                         }});
    for (const DoubleCall& call : calls) {
        bool kept = true;
        const std::vector<uint32_t> want = pixels_after(handle, call.call, nullptr, kept);
        for (const CallerSetting& setting : kCallerSettings) {
            SCOPED_TRACE(std::string(call.what) + ", " + setting.what);
            const std::vector<uint32_t> got = pixels_after(handle, call.call, &setting, kept);
            EXPECT_TRUE(kept) << "the caller's settings come back as they were";
            if (got != want) {
                size_t moved = 0;
                for (size_t i = 0; i < got.size(); ++i) moved += got[i] != want[i];
                ADD_FAILURE() << moved << " pixels differ";
            }
        }
    }
}

namespace {

// The threads this process has now.
int threads_now() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// A 512 x 512 picture turned in place with two threads (work enough for
// them); its pixels.
std::vector<uint32_t> turn_with_threads(void* library) {
    Korel32SetThreads(2);
    kr32::test::Picture p(512, 512);
    p.randomise(4);
    reinterpret_cast<decltype(&KR2RotBmp)>(dlsym(library, "KR2RotBmp"))(p.dc(), 0, 0, 512, 512, p.dc(), 512, 512, 30, 1);
    Korel32SetThreads(-1);
    return p.pixels();
}

}  // namespace

TEST(LibraryLife, UnloadingKeepsThePoolForTheNextLoadAndAForkedChildHasAPoolOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread after a fork and keeps a thread of its own";
#endif
    const int before = threads_now();
    void* library = dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const std::vector<uint32_t> want = turn_with_threads(library);
    EXPECT_GT(threads_now(), before) << "the pool's thread is running";
    // A child forked now has none of the parent's threads: its calls make
    // a pool of their own and end.
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a pool waiting for the parent's threads would hang here
        std::_Exit(turn_with_threads(library) == want ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's call ended with the same pixels";
    // Unloaded, the library stays (a thread of the program may still be in
    // it); loaded again, it works with the same threads, none more.
    const int with_pool = threads_now();
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_NE(dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    library = dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(turn_with_threads(library), want);
    EXPECT_EQ(threads_now(), with_pool);
    dlclose(library);
}

namespace {

// How a program lets go of the library while another of its threads is in
// a call on the library's threads.
enum class Ending { ReturnFromMain, Unload };

// In a child: a thread turns a large picture on eight threads, over and
// over; the main thread, once the turns are under way, lets go of the
// library as `ending` says and ends the process as main() returning ends
// it. The child's exit code: 0 when all went as it should, 3 when the
// unloaded library's code was taken from under the call.
[[noreturn]] void end_during_a_threaded_call(Ending ending, int delay_us) {
    void* library = dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::_Exit(2);
    const auto turn = reinterpret_cast<decltype(&KR2RotBmp)>(dlsym(library, "KR2RotBmp"));
    Korel32SetThreads(8);
    std::atomic<bool> inside{false}, stop{false};
    std::thread caller([&] {
        kr32::test::Picture p(1024, 1024);
        p.randomise(7);
        while (!stop) {
            inside = true;
            turn(p.dc(), 0, 0, 1024, 1024, p.dc(), 1024, 1024, 30, 1);
        }
    });
    while (!inside) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    if (ending == Ending::Unload) {
        stop = true;  // no call after the unload, as a program must not make one
        dlclose(library);
        caller.join();
        std::exit(dlopen(KR32_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD) ? 0 : 3);
    }
    caller.detach();
    std::exit(0);  // as main() returning: the library's own end runs
}

}  // namespace

TEST(LibraryLife, AProgramMayEndOrUnloadTheLibraryWhileAThreadedCallRuns) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread after a fork";
#endif
    const struct {
        Ending ending;
        const char* what;
    } endings[] = {{Ending::ReturnFromMain, "main returns"}, {Ending::Unload, "the library is unloaded"}};
    for (const auto& e : endings)
        for (int run = 0; run < 10; ++run) {
            SCOPED_TRACE(testing::Message() << e.what << ", run " << run);
            const pid_t child = fork();
            if (child == 0) end_during_a_threaded_call(e.ending, run * 700);
            ASSERT_GT(child, 0);
            // The child ends by itself, in a few seconds at most.
            int status = 0;
            pid_t ended = 0;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (ended == 0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the process did not end";
                continue;
            }
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        }
}
