/* korel32_control.h - how the Korel32 exports run: their threads and the
 * calling thread's random generator. Outside the library's 54 exports (the
 * Windows DLLs export those alone: there KR32_THREADS is the control).
 *
 * Usage:
 *   Korel32SetThreads(1);             // every call on its calling thread alone
 *   Korel32SetThreads(0);             // as many as the process may use (default)
 *   uint32_t s = Korel32RandomState();  // KR2Diffuse, KR2Laser, KR2Papers draw from it
 *   Korel32SetRandomState(1);         // as on a new thread
 *
 * Threads: one call's rows are split into bands whose size does not depend
 * on the number of threads, so every count gives the same pixels. Without a
 * count set here, the environment variable KR32_THREADS gives it (read once,
 * at the first call that could use threads); unset or 0: the cores the
 * process may use, by its CPU affinity and its control group's CPU quota.
 * A call made from one of the library's own threads uses one. The setting
 * is the process's, for every thread, unless the calling thread has one of
 * its own (Korel32SetThreadsOfThread: a worker of a batch that runs one
 * picture a thread, say, without changing the other threads' calls).
 */
#ifndef KOREL32_CONTROL_H
#define KOREL32_CONTROL_H

#include <stdint.h>

#include "kr32_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0: automatic; 1 to 256: that many; a negative count forgets the setting
 * (KR32_THREADS then counts again). */
KR32_PLATFORM_API void Korel32SetThreads(int32_t count);
/* The count set, or -1 when none is. */
KR32_PLATFORM_API int32_t Korel32ThreadsSet(void);
/* The same for the calling thread's calls alone, ahead of the process's
 * setting; a negative count forgets it. */
KR32_PLATFORM_API void Korel32SetThreadsOfThread(int32_t count);
KR32_PLATFORM_API int32_t Korel32ThreadsOfThread(void);
/* The cores this process may use: its CPU affinity, within its control
 * group's CPU quota (rounded up), at least 1. */
KR32_PLATFORM_API int32_t Korel32Cores(void);

/* The calling thread's generator state (1 on a new thread). */
KR32_PLATFORM_API uint32_t Korel32RandomState(void);
KR32_PLATFORM_API void Korel32SetRandomState(uint32_t state);
/* Where the calling thread's state lives, for the library itself. */
KR32_PLATFORM_API uint32_t* Korel32RandomStateOfThread(void);

#ifdef __cplusplus
}
#endif

#endif
