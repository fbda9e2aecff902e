// The exports' threads and the calling thread's random generator: settings
// the library reads, kept here so that a program reaches them as the
// library does, without a 55th export.
#include "korel32_control.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<int32_t> threads_set{-1};
thread_local int32_t threads_of_thread = -1;
thread_local uint32_t random_state = 1;

#if !defined(__EMSCRIPTEN__)
// The control group's CPU quota in cores, rounded up; 0 where there is
// none: cgroup v2's cpu.max ("max 100000" or "200000 100000"), else v1's
// cfs quota and period.
int32_t quota_cores() {
    auto cores = [](double quota, double period) {
        return quota > 0 && period > 0 ? int32_t(std::ceil(quota / period)) : 0;
    };
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string quota;
    double period = 0;
    if (v2 >> quota >> period) return quota == "max" ? 0 : cores(std::atof(quota.c_str()), period);
    std::ifstream q("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    double quota_us = 0, period_us = 0;
    if (q >> quota_us && p >> period_us) return cores(quota_us, period_us);
    return 0;
}
#endif

}  // namespace

extern "C" {

KR32_PLATFORM_API void Korel32SetThreads(int32_t count) { threads_set = count < 0 ? -1 : std::min(count, 256); }

KR32_PLATFORM_API int32_t Korel32ThreadsSet(void) { return threads_set; }

KR32_PLATFORM_API void Korel32SetThreadsOfThread(int32_t count) {
    threads_of_thread = count < 0 ? -1 : std::min(count, 256);
}

KR32_PLATFORM_API int32_t Korel32ThreadsOfThread(void) { return threads_of_thread; }

KR32_PLATFORM_API int32_t Korel32Cores(void) {
    static const int32_t cores = [] {
#if defined(__EMSCRIPTEN__)
        // A browser tells a page only how many cores it may use.
        return std::max<int32_t>(int32_t(std::thread::hardware_concurrency()), 1);
#else
        cpu_set_t set;
        int32_t n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        if (const int32_t quota = quota_cores(); quota > 0) n = std::min(n, quota);
        return std::max<int32_t>(n, 1);
#endif
    }();
    return cores;
}

KR32_PLATFORM_API uint32_t Korel32RandomState(void) { return random_state; }

KR32_PLATFORM_API void Korel32SetRandomState(uint32_t state) { random_state = state; }

KR32_PLATFORM_API uint32_t* Korel32RandomStateOfThread(void) { return &random_state; }

}  // extern "C"
