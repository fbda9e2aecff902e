// The per-thread random generator of the random effects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kr32 {

// state = state * 214013 + 2531011 (mod 2^32); returns bits 16..30 (0..32767).
// Each thread has its own state, 1 on a new thread, never re-seeded.
int32_t random_draw();

// The next n draws of the calling thread, in order, as if random_draw()
// were called n times (the thread's state advances by n).
void random_draws(int32_t* out, size_t n);

// Advances the calling thread's state by n draws without making them.
void random_skip(uint64_t n);

}  // namespace kr32
