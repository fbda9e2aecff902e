// The call frame: 16-bit coordinates, the per-thread generator, scratch surfaces.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame.h"
#include "random.h"
#include "scratch.h"
#include "support/surface.h"

TEST(Frame, CoordinatesCountThroughTheirLow16Bits) {
    struct Case {
        int32_t left, top, width, height;
        kr32::Rect expect;
    };
    // Each input is cut to 16 bits before the addition: 65546 - 65536 = 10. The sum is then held
    // at 65535 instead of wrapping: 65000 + 1000 = 66000 would otherwise end at 464, left of its
    // start.
    const Case cases[] = {
        {10, 20, 5, 6, {10, 20, 15, 26}},
        {65546, 20, 5, 6, {10, 20, 15, 26}},           // 65546 acts as 10
        {10, 20, 65536, 6, {10, 20, 10, 26}},          // width 0: empty
        {-1, 0, 3, 1, {65535, 0, 65535, 1}},            // 65535: beyond every surface
        {65000, 0, 1000, 1, {65000, 0, 65535, 1}},      // end held at 65535
        {0, 0, -1, -1, {0, 0, 65535, 65535}},
    };
    for (const Case& c : cases) {
        const kr32::Rect r = kr32::walk_rect(c.left, c.top, c.width, c.height);
        EXPECT_EQ(r.left, c.expect.left);
        EXPECT_EQ(r.top, c.expect.top);
        EXPECT_EQ(r.right, c.expect.right);
        EXPECT_EQ(r.bottom, c.expect.bottom);
    }
    // A width of 65536 cuts to 0, so right equals left and the rectangle holds no pixels.
    EXPECT_TRUE(kr32::walk_rect(10, 20, 65536, 6).empty());
}

TEST(Random, EveryNewThreadStartsFromStateOne) {
    // state 1 -> 1 * 214013 + 2531011 = 2745024, bits 16..30 = 41.
    auto first_draws = [] {
        std::vector<int32_t> draws;
        for (int i = 0; i < 4; ++i) draws.push_back(kr32::random_draw());
        return draws;
    };
    std::vector<int32_t> a, b;
    // Draws run on new threads because the test's own thread may have advanced its generator
    // already.
    std::thread t1([&] { a = first_draws(); });
    t1.join();
    std::thread t2([&] { b = first_draws(); });
    t2.join();
    EXPECT_EQ(a, (std::vector<int32_t>{41, 18467, 6334, 26500}));
    EXPECT_EQ(a, b);
}

TEST(Random, ThreadsNeverShareAState) {
    std::vector<int32_t> a, b;
    std::thread t1([&] { for (int i = 0; i < 1000; ++i) a.push_back(kr32::random_draw()); });
    std::thread t2([&] { for (int i = 0; i < 1000; ++i) b.push_back(kr32::random_draw()); });
    t1.join();
    t2.join();
    // The threads may overlap. If they shared one state, each would receive only part of the
    // sequence and the lists would differ.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 41);
}

TEST(Scratch, ReleasesItsSurfaceAndBitmap) {
    kr32::test::Picture like(4, 4);
    HDC dc;
    {
        kr32::ScratchSurface s(like.dc(), 8, 8);
        ASSERT_TRUE(s.ok());
        // The handle is copied out so that it can be probed once the scope has destroyed the
        // surface. The probe comes before another surface is created.
        dc = s.dc();
        SetPixelV(dc, 7, 7, 0x123);
        EXPECT_EQ(GetPixel(dc, 7, 7), 0x123u);
    }
    EXPECT_EQ(GetPixel(dc, 7, 7), CLR_INVALID);
    kr32::ScratchSurface bad(0xBAD, 8, 8);
    EXPECT_FALSE(bad.ok());
    // 70000 * 70000 is 4900000000, more than 32 bits hold; a wrapped product would be 605032704
    // and look far smaller.
    kr32::ScratchSurface huge(like.dc(), 70000, 70000);  // beyond the bitmap budget
    EXPECT_FALSE(huge.ok());
}

TEST(Random, BatchedDrawsContinueTheSameSequence) {
    // Drawn in one batch or one by one, the thread sees the same numbers.
    for (size_t n : {0u, 5u, 16u, 17u, 100u, 1000u}) {
        // batched needs its full size beforehand, as random_draws fills it through a bare pointer.
        std::vector<int32_t> one_by_one, batched(n), after(2);
        std::thread([&] {
            for (size_t i = 0; i < n + 2; ++i) one_by_one.push_back(kr32::random_draw());
        }).join();
        std::thread([&] {
            kr32::random_draws(batched.data(), n);
            // Two more draws show that the batch left the state exactly n steps on, not merely
            // that its numbers were right. Lengths 16 and 17 sit on either side of a power of two.
            after[0] = kr32::random_draw();
            after[1] = kr32::random_draw();
        }).join();
        batched.insert(batched.end(), after.begin(), after.end());
        EXPECT_EQ(batched, one_by_one) << n;
    }
}

TEST(Random, SkippingMatchesDrawing) {
    for (uint64_t n : {0u, 1u, 2u, 7u, 1000u, 123457u}) {
        int32_t drawn = 0, skipped = 0;
        std::thread([&] {
            for (uint64_t i = 0; i < n; ++i) kr32::random_draw();
            drawn = kr32::random_draw();
        }).join();
        std::thread([&] {
            // Skipping n and drawing once must give draw n + 1; for n = 0 that is the first number
            // of a new thread.
            kr32::random_skip(n);
            skipped = kr32::random_draw();
        }).join();
        EXPECT_EQ(drawn, skipped) << n;
    }
}

TEST(Random, JumpsComposeTheStep) {
    uint32_t s = 12345;
    // Unsigned arithmetic wraps modulo 2^32, so a thousand steps amount to one multiply and one
    // add, which is what a jump can hold. A jump of 0 must return its input unchanged.
    for (int i = 0; i < 1000; ++i) s = s * 214013u + 2531011u;
    EXPECT_EQ(kr32::RandomJump::of(1000).apply(12345), s);
    EXPECT_EQ(kr32::RandomJump::of(0).apply(777), 777u);
}
