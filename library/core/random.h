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

// The calling thread's state, for effects that make their draws out of
// order (see RandomJump) and then set the state the draws leave behind.
uint32_t random_state();
void set_random_state(uint32_t state);

// The draw a state gives.
constexpr int32_t draw_of(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFF); }

// The generator's step taken n times, as one map state -> state * a + c.
struct RandomJump {
    uint32_t a = 1, c = 0;
    static RandomJump of(uint64_t n);
    uint32_t apply(uint32_t state) const { return state * a + c; }
};

}  // namespace kr32
