// The seam over our own platform layer, whose compatible bitmaps already
// are black 32-bit pixels with a view, and which keeps the program's
// settings for the exports (korel32_control.h).
#include <pthread.h>

#include <atomic>
#include <mutex>

#include "bands.h"
#include "korel32_control.h"
#include "seam.h"

namespace kr32 {

HBITMAP create_scratch_bitmap(HDC like, int32_t width, int32_t height) {
    return CreateCompatibleBitmap(like, width, height);
}

bool stretches_onto_itself() { return true; }

namespace {

// The pool, and how it ends: when the process exits (the library is never
// unmapped before, see library/CMakeLists.txt), the calls under way are cut
// short and left, then the pool's threads are told to end and joined, while
// the library's code is still there for them all to run. No pool is made
// again.
std::atomic<void*> pool{nullptr};
std::atomic<bool> pool_ended{false};
void (*end_pool)(void*) = nullptr;
struct PoolEnd {
    ~PoolEnd() {
        pool_ended = true;
        end_calls();
        if (void* p = pool.exchange(nullptr)) end_pool(p);
    }
} pool_end;

// In a child process the parent's pool has no threads: it is forgotten
// (never touched again, its locks perhaps held) and a new one made.
void forget_pool_in_child() { pool.store(nullptr); }

}  // namespace

void* library_pool(void* (*make)(), void (*end)(void*)) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, forget_pool_in_child); });
    if (void* p = pool.load()) return p;
    if (pool_ended) return nullptr;
    end_pool = end;
    void* made = make();
    void* expected = nullptr;
    if (pool.compare_exchange_strong(expected, made)) return made;
    end(made);  // another thread made one first
    return expected;
}

bool pool_keeps_threads() { return true; }

int32_t threads_asked() {
    const int32_t own = Korel32ThreadsOfThread();
    return own >= 0 ? own : Korel32ThreadsSet();
}

int32_t cores_available() { return Korel32Cores(); }

uint32_t* thread_random_state() {
    thread_local uint32_t* state = nullptr;  // the platform's, found once a thread
    if (!state) state = Korel32RandomStateOfThread();
    return state;
}

}  // namespace kr32
