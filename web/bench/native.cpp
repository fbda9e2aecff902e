// The browser page's effect timings, natively: the same code as the page's
// module runs (web/src/effect_timings.cpp).
//   kr32_web_bench [size] [rounds] [threads]
#include <cstdio>
#include <cstdlib>

#include "effect_timings.h"

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    if (n < 1 || rounds < 1 || threads < 0) return 2;
    std::fputs(kr32web::time_every_effect(n, rounds, threads).c_str(), stdout);
    return 0;
}
