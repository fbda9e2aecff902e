#include "random.h"

#include "clones.h"
#include "seam.h"

namespace kr32 {

namespace {

constexpr uint32_t kMultiplier = 214013u, kIncrement = 2531011u;

// Sixteen lanes, each kLanes steps ahead of the one before it wraps: one
// step of a lane is kLanes steps of the generator, s -> s * a + c with
// (a, c) the step composed kLanes times. All arithmetic is modulo 2^32.
constexpr size_t kLanes = 16;
struct Jump {
    uint32_t a = 1, c = 0;
};
constexpr Jump kJump = [] {
    Jump j;
    for (size_t i = 0; i < kLanes; ++i) j = {j.a * kMultiplier, j.c * kMultiplier + kIncrement};
    return j;
}();

// The calling thread's state lives where a program can reach it (see
// seam.h): 1 on a new thread.
uint32_t& state() { return *thread_random_state(); }

}  // namespace

int32_t random_draw() {
    uint32_t& s = state();
    s = s * kMultiplier + kIncrement;
    return static_cast<int32_t>((s >> 16) & 0x7FFF);
}

namespace {

// Draws whole groups of kLanes from `s`; returns how many were made. (A
// clone set of its own: clones of an exported-looking function would
// escape the library's hidden visibility.)
KR32_VECTOR_CLONES
size_t draw_in_lanes(uint32_t& s, int32_t* out, size_t n) {
    if (n < kLanes) return 0;
    // lanes[j] is the state after draw i + j.
    uint32_t lanes[kLanes];
    uint32_t t = s;
    for (size_t j = 0; j < kLanes; ++j) lanes[j] = t = t * kMultiplier + kIncrement;
    uint32_t last = s;
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        last = lanes[kLanes - 1];
        for (size_t j = 0; j < kLanes; ++j) {
            out[i + j] = static_cast<int32_t>((lanes[j] >> 16) & 0x7FFF);
            lanes[j] = lanes[j] * kJump.a + kJump.c;
        }
    }
    s = last;
    return i;
}

}  // namespace

void random_draws(int32_t* out, size_t n) {
    for (size_t i = draw_in_lanes(state(), out, n); i < n; ++i) out[i] = random_draw();
}

RandomJump RandomJump::of(uint64_t n) {
    // The step composed with itself by repeated squaring.
    RandomJump result, power{kMultiplier, kIncrement};
    for (; n > 0; n >>= 1) {
        if (n & 1) result = {result.a * power.a, result.c * power.a + power.c};
        power = {power.a * power.a, power.c * power.a + power.c};
    }
    return result;
}

void random_skip(uint64_t n) { state() = RandomJump::of(n).apply(state()); }

uint32_t random_state() { return state(); }
void set_random_state(uint32_t s) { state() = s; }

}  // namespace kr32
