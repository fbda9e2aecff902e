// Every export with sizes 65535 and every kind of handle in each of its
// places (tests/support/hostile_table.h): each call returns 0 and leaves the
// surfaces it may not write as they were. Their times are in the benchmark
// (kr32_bench --benchmark_filter=handles/).
#include <gtest/gtest.h>

#include <thread>

#include "support/hostile_table.h"

namespace {

using namespace kr32::test;

std::vector<uint32_t> pixels_of(HDC dc) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
}

}  // namespace

TEST(HostileHandles, EveryExportReturnsZeroAndWritesOnlyItsDestination) {
    const std::vector<HostileExport> exports = hostile_exports();
    HostileHandles handles;
    int run = 0;
    for (const HostileCase& c : hostile_cases(exports)) {
        SCOPED_TRACE(c.name);
        handles.reset();
        const CallHandles h = handles.with(c.place, c.kind);
        // The source and the second picture, where they are not the
        // destination, are only read.
        const bool src_read_only = h.src != h.dest && h.src == handles.src();
        const bool second_read_only = h.second != h.dest && h.second == handles.second();
        const std::vector<uint32_t> src_before = pixels_of(handles.src()), second_before = pixels_of(handles.second());
        int32_t result = -1;
        std::thread([&] { result = c.call->call(h); }).join();  // each on a fresh thread, as a new caller
        EXPECT_EQ(result, 0);
        if (src_read_only) {
            EXPECT_EQ(pixels_of(handles.src()), src_before);
        }
        if (second_read_only) {
            EXPECT_EQ(pixels_of(handles.second()), second_before);
        }
        ++run;
    }
    EXPECT_GT(run, 1000);
}
