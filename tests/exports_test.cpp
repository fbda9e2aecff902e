// The library loaded by file name at run time, as the demonstration
// program loads it: every export found by name and safe with null handles.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "korel32.h"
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
