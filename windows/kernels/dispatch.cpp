// The exports of Korel32.dll: each calls the same export of the library copy
// compiled for the best instruction set this processor has, chosen once when
// the DLL loads. On Linux the row kernels pick their copy at load time
// themselves; PE files have no such resolvers, so here the whole library is
// compiled once per level (see variant_archive.sh) and chosen here.
#include <xmmintrin.h>

#include "export.h"
#include "korel32.h"

namespace {

// The floating-point environment the library's arithmetic is defined in:
// doubles rounded to nearest, no exception trapped, no flushing to zero.
// A caller may run in another (Direct3D 9 sets the x87 unit to single
// precision, Delphi unmasks exceptions, any program may change the rounding
// direction), which would move pixels; and 32-bit GCC carries some integer
// conversions through the x87 unit, whose precision and rounding the
// caller's control word sets. So each call runs in the defined environment
// and hands the caller's back as it found it, flags included.
class DefinedFloatingPoint {
public:
    DefinedFloatingPoint() : caller_mxcsr_(_mm_getcsr()) {
        _mm_setcsr(kMxcsr);  // all masked, to nearest, no FTZ or DAZ
#if defined(__i386__)
        // fnstenv keeps the whole x87 environment (control, flags, tags) and
        // masks every exception; then 53-bit precision, to nearest.
        __asm__ volatile("fnstenv %0\n\tfldcw %1" : "=m"(caller_x87_) : "m"(kX87Control));
#endif
    }
    ~DefinedFloatingPoint() {
#if defined(__i386__)
        __asm__ volatile("fldenv %0" : : "m"(caller_x87_));
#endif
        _mm_setcsr(caller_mxcsr_);
    }
    DefinedFloatingPoint(const DefinedFloatingPoint&) = delete;
    DefinedFloatingPoint& operator=(const DefinedFloatingPoint&) = delete;

private:
    static constexpr unsigned kMxcsr = 0x1F80;
    const unsigned caller_mxcsr_;
#if defined(__i386__)
    static constexpr uint16_t kX87Control = 0x027F;  // Windows' own default
    struct {
        uint32_t words[7];
    } caller_x87_;
#endif
};

// 2: x86-64-v4 (AVX-512), 1: x86-64-v3 (AVX2), 0: the baseline (SSE2).
int best_level() {
#ifdef KR32_FORCE_KERNEL_LEVEL  // the test DLLs that run one level on any processor
    return KR32_FORCE_KERNEL_LEVEL;
#else
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return 2;
    if (__builtin_cpu_supports("x86-64-v3")) return 1;
    return 0;
#endif
}

const int kernel_level = best_level();

}  // namespace

// No C++ exception may reach a caller, which may not be written in C++:
// a call that cannot have the memory it needs (a 32-bit process has 2 GiB
// of addresses) ends with what it has drawn, and returns 0 as every call does.
#define KR32_FORWARD(name, parameters, arguments)                              \
    extern "C" int32_t KR32_CALL name##_base parameters;                       \
    extern "C" int32_t KR32_CALL name##_v3 parameters;                         \
    extern "C" int32_t KR32_CALL name##_v4 parameters;                         \
    KR32_EXPORT int32_t KR32_CALL name parameters {                            \
        const DefinedFloatingPoint environment;                                \
        try {                                                                  \
            return kernel_level == 2   ? name##_v4 arguments                   \
                   : kernel_level == 1 ? name##_v3 arguments                   \
                                       : name##_base arguments;                \
        } catch (...) {                                                        \
            return 0;                                                          \
        }                                                                      \
    }
#include "kr32_forwarders.inc"
