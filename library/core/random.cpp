#include "random.h"

namespace kr32 {

namespace {
thread_local uint32_t state = 1;
}

int32_t random_draw() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

}  // namespace kr32
