// The case file: for each case and seed, the picture the Linux build left.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kr32cases {

// Keeps one record per case and seed and moves the whole list to and from a binary file. Each
// record is label length, label bytes, seed, pixel count and pixels, with no file header and
// numbers in the machine's own byte order, so the writer and the reader must change together.
constexpr uint32_t kSeeds[] = {1, 2};

// Case 3 with seed 2 gives 2003; seeds stay distinct within one list while it has at most 1000
// cases.
inline uint32_t seed_of(size_t case_index, uint32_t seed) { return seed * 1000u + static_cast<uint32_t>(case_index); }

struct Result {
    std::string label;
    uint32_t seed;
    std::vector<uint32_t> pixels;
};

inline bool write_results(const char* path, const std::vector<Result>& results) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    for (const Result& r : results) {
        const uint32_t n = static_cast<uint32_t>(r.label.size()), count = static_cast<uint32_t>(r.pixels.size());
        std::fwrite(&n, 4, 1, f);
        std::fwrite(r.label.data(), 1, n, f);
        std::fwrite(&r.seed, 4, 1, f);
        std::fwrite(&count, 4, 1, f);
        std::fwrite(r.pixels.data(), 4, count, f);
    }
    return std::fclose(f) == 0;
}

inline bool read_results(const char* path, std::vector<Result>& results) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint32_t n;
    while (std::fread(&n, 4, 1, f) == 1) {
        Result r;
        r.label.resize(n);
        uint32_t count = 0;
        // The count is checked before the resize, so a damaged one cannot ask for more than
        // 1048576 pixels. Records read before a bad one are kept.
        if (std::fread(r.label.data(), 1, n, f) != n || std::fread(&r.seed, 4, 1, f) != 1 ||
            std::fread(&count, 4, 1, f) != 1 || count > (1u << 20))
            break;
        r.pixels.resize(count);
        if (std::fread(r.pixels.data(), 4, count, f) != count) break;
        results.push_back(std::move(r));
    }
    std::fclose(f);
    return !results.empty();
}

}  // namespace kr32cases
