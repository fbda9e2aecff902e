// An order-free digest of sine and cosine results, computed alike by the
// Linux proof and the Windows test so that their doubles can be compared.
#pragma once

#include <bit>
#include <cstdint>

namespace kr32 {

class TrigDigest {
public:
    void add(uint64_t index, double sin, double cos) {
        sum_ += mix(mix(index) ^ std::bit_cast<uint64_t>(sin)) + mix(~index ^ std::bit_cast<uint64_t>(cos));
    }
    void add(const TrigDigest& other) { sum_ += other.sum_; }
    uint64_t value() const { return sum_; }

private:
    static uint64_t mix(uint64_t z) {  // splitmix64's finaliser
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    uint64_t sum_ = 0;
};

}  // namespace kr32
