// The per-thread random generator of the random effects.
#pragma once

#include <cstdint>

namespace kr32 {

// state = state * 214013 + 2531011 (mod 2^32); returns bits 16..30 (0..32767).
// Each thread has its own state, 1 on a new thread, never re-seeded.
int32_t random_draw();

}  // namespace kr32
