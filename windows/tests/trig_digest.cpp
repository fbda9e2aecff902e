// The digests of the library's sine and cosine on this build, over the same
// arguments as the Linux proof (kr32_trig_proof): equal digests mean equal
// doubles. Linked with the very objects of Korel32.dll.
//
//   kr32_trig_digest wave | angles FIRST LAST [STEP]
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trig.h"
#include "trig_digest.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    kr32::TrigDigest digest;
    if (mode == "wave" && argc == 2) {
        for (int64_t i = 0; i <= 65534; ++i) digest.add(static_cast<uint64_t>(i), kr32::sine(double(i)), 0);
    } else if (mode == "angles" && (argc == 4 || argc == 5)) {
        const int64_t first = std::max<int64_t>(INT32_MIN, std::atoll(argv[2]));
        const int64_t last = std::min<int64_t>(INT32_MAX, std::atoll(argv[3]));
        const int64_t step = argc == 5 ? std::max<int64_t>(1, std::atoll(argv[4])) : 1;
        for (int64_t a = first; a <= last; a += step) {
            const kr32::SinCos v = kr32::sin_cos(kr32::angle_radians(static_cast<int32_t>(a)));
            digest.add(static_cast<uint64_t>(a), v.sin, v.cos);
        }
    } else {
        std::fprintf(stderr, "usage: kr32_trig_digest wave | angles FIRST LAST [STEP]\n");
        return 2;
    }
    std::printf("%016" PRIx64 "\n", digest.value());
    return 0;
}
