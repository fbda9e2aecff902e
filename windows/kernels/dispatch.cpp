// The exports of Korel32.dll: each runs its effect's body from the library
// copy compiled for the best instruction set this processor has, chosen once
// when the DLL loads. On Linux the row kernels pick their copy at load time
// themselves; PE files have no such resolvers, so here the whole library is
// compiled once per level (see variant_archive.sh) and chosen here.
#include "entry.h"
#include "export.h"

namespace {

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

// Each export runs its effect's body (a 32-bit process has 2 GiB of
// addresses: memory may run short) as KR32_ENTRY says, at the chosen level.
#define KR32_FORWARD(name, parameters, arguments)                              \
    extern "C" int32_t KR32_CALL name##_base parameters;                       \
    extern "C" int32_t KR32_CALL name##_v3 parameters;                         \
    extern "C" int32_t KR32_CALL name##_v4 parameters;                         \
    KR32_EXPORT int32_t KR32_CALL name parameters {                            \
        KR32_ENTRY(kernel_level == 2   ? name##_v4 arguments                   \
                   : kernel_level == 1 ? name##_v3 arguments                   \
                                       : name##_base arguments)                \
    }
#include "kr32_forwarders.inc"
