// Loops copied for each instruction set.
#pragma once

// One copy of a loop per instruction set, picked at load time. A build
// without them (KR32_NO_VECTOR_CLONES) runs the baseline copy: the
// resolvers that pick them run before ThreadSanitizer's runtime is ready.
// Windows has no such resolvers: there the whole library is compiled once
// per instruction set and the DLL's exports pick one (windows/kernels).
#if defined(KR32_NO_VECTOR_CLONES) || defined(_WIN32)
#define KR32_VECTOR_CLONES
#define KR32_VECTOR_CLONES_256
#else
#define KR32_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
// For short loops between scalar code, where the processor's slowing down
// for 512-bit vectors costs more than they gain.
#define KR32_VECTOR_CLONES_256 __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
