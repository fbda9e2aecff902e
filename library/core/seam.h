// What the effects need of their platform beyond its drawing calls, with
// one implementation per platform: library/seam/ for ours, windows/ for the
// real GDI. Nothing else in the effects depends on which one it is.
#pragma once

#include <cstdint>

#include "kr32_platform.h"

namespace kr32 {

// A bitmap for a private surface of the call, compatible with `like`,
// width x height black pixels whose view the fast paths can use (on a real
// GDI a 32-bit top-down DIB section, not a device-dependent bitmap); 0 when
// it cannot be had.
HBITMAP create_scratch_bitmap(HDC like, int32_t width, int32_t height);

// Whether StretchBlt of a surface onto itself reads its source as it was
// (as from a copy taken first) and shrinks at its own speed: ours does,
// row by row; GDI promises neither, so there the block is copied aside.
bool stretches_onto_itself();

// The library's pool of threads (bands.cpp): made by `make` on first need
// and kept, ended by `end` when the process exits; null from then on. A child process forked after it was made gets
// one of its own (the parent's threads are not in the child).
void* library_pool(void* (*make)(), void (*end)(void*));

// Whether the pool keeps its threads between calls. A DLL cannot: when it
// is unloaded it may not wait for its threads (the loader lock is held), and
// threads left behind would wake in unmapped code. There each call makes
// its threads and joins them before it returns.
bool pool_keeps_threads();

// The thread count the program set (korel32_control.h); -1 when none.
int32_t threads_asked();

// The cores this process may use.
int32_t cores_available();

// Where the calling thread's random generator state lives.
uint32_t* thread_random_state();

}  // namespace kr32
