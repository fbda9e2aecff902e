// Effects as values, and the checks every effect family shares.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/surface.h"

namespace kr32::test {

// An export with its options bound: (dest, left, top, src, width, height).
using Effect = std::function<int32_t(HDC, int32_t, int32_t, HDC, int32_t, int32_t)>;

template <class Export, class... Options>
Effect with(Export e, Options... options) {
    return [=](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h) { return e(d, l, t, s, w, h, options...); };
}

struct NamedEffect {
    std::string name;
    Effect effect;
};

// One pixel through an effect on a 1 x 1 picture, in place, on the fast
// path and on the per-call path; both must agree.
inline uint32_t one_pixel(const Effect& effect, uint32_t colour) {
    auto run = [&] {
        Picture p(1, 1);
        p.put(0, 0, colour);
        EXPECT_EQ(effect(p.dc(), 0, 0, p.dc(), 1, 1), 0);
        return p.at(0, 0);
    };
    const uint32_t fast = run();
    uint32_t slow = 0;
    on_reference_path([&] { slow = run(); });
    EXPECT_EQ(fast, slow) << "fast and per-call paths differ";
    return fast;
}

// The fast paths against the per-call walk on seeded random pictures, in
// place and between two surfaces, with rectangles inside, touching and
// crossing the edges (and one much larger than both pictures).
inline void expect_fast_matches_reference(const std::vector<NamedEffect>& effects) {
    struct Area {
        int32_t left, top, width, height;
    };
    const Area areas[] = {{0, 0, 37, 23}, {3, 5, 17, 11}, {30, 18, 20, 20}, {36, 0, 1, 23}, {0, 22, 37, 1},
                          {1, 1, 2, 2},   {40, 40, 5, 5}, {2, 1, 300, 200}};
    uint32_t seed = 1;
    for (const NamedEffect& e : effects) {
        for (const Area& a : areas) {
            for (bool in_place : {true, false}) {
                SCOPED_TRACE(testing::Message() << e.name << " at " << a.left << "," << a.top << " " << a.width
                                                << "x" << a.height << (in_place ? " in place" : " two surfaces"));
                Picture fast(37, 23), slow(37, 23), src(31, 29);
                fast.randomise(seed);
                slow.randomise(seed);
                src.randomise(seed + 1000);
                ++seed;
                const HDC fast_src = in_place ? fast.dc() : src.dc();
                const HDC slow_src = in_place ? slow.dc() : src.dc();
                // Each on a fresh thread, so that random effects draw the
                // same numbers on both paths.
                std::thread([&] { e.effect(fast.dc(), a.left, a.top, fast_src, a.width, a.height); }).join();
                std::thread([&] {
                    on_reference_path([&] { e.effect(slow.dc(), a.left, a.top, slow_src, a.width, a.height); });
                }).join();
                ASSERT_EQ(fast.pixels(), slow.pixels());
            }
        }
    }
}

// Every effect draws nothing through a bad destination and returns 0 for
// null handles; its rectangle counts through the low 16 bits.
inline void expect_frame_rules(const std::vector<NamedEffect>& effects) {
    for (const NamedEffect& e : effects) {
        SCOPED_TRACE(e.name);
        Picture a(20, 20), b(20, 20);
        a.randomise(9);
        b.randomise(9);
        // Each call on a fresh thread, so that random effects draw alike.
        auto run = [&](HDC d, int32_t l, int32_t t, HDC s, int32_t w, int32_t h) {
            int32_t result = -1;
            std::thread([&] { result = e.effect(d, l, t, s, w, h); }).join();
            return result;
        };
        EXPECT_EQ(run(0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(run(0xBAD, 1, 1, a.dc(), 5, 5), 0);
        EXPECT_EQ(run(0, 1, 1, a.dc(), 5, 5), 0);
        EXPECT_EQ(a.pixels(), b.pixels()) << "a bad destination took pixels";
        run(a.dc(), 10, 3, a.dc(), 5, 6);
        run(b.dc(), 65536 + 10, 65536 * 7 + 3, b.dc(), 65536 + 5, -65536 + 6);
        EXPECT_EQ(a.pixels(), b.pixels()) << "coordinates beyond 16 bits";
        const auto before = a.pixels();
        run(a.dc(), 0, 0, a.dc(), 65536, 20);
        run(a.dc(), 0, 0, a.dc(), 20, 131072);
        EXPECT_EQ(a.pixels(), before) << "a zero 16-bit size drew";
    }
}

}  // namespace kr32::test
