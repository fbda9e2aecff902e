// The Python package's core on pictures in memory: every layout reaches a
// surface and comes back whole, nothing is read or written beyond the
// pixels (buffers of the exact size, guard bytes around the result), and
// the alpha stays with its pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "catalogue.h"
#include "korel32_control.h"
#include "picture_call.h"

namespace {

using kr32py::Order;
using kr32py::Pixels;

// Throws on an unknown export name, so a misspelt one stops its test instead of handing on a null
// effect. Callers put the address of the result into rq.effect, so it must refer to the effect
// itself and not to a copy.
const kr32app::Effect& effect_named(const char* name) {
    if (const kr32app::Effect* e = kr32app::effect_of_export(name)) return *e;
    throw std::invalid_argument(name);
}

// pixel_step must be at least channels. Where it is larger, the bytes after the channels are gaps:
// 3 channels with step 5 leave two of them after each pixel.
struct Layout {
    int channels;
    Order order;
    int pixel_step;  // bytes from one pixel to the next (channels: packed)
    bool rows_reversed;
};

// A picture of w x h in that layout, in a buffer of exactly its bytes.
struct Picture {
    // Owns the memory that pixels.data points into. A copied Picture gets its own bytes, but its
    // pixels still point into the buffer it was copied from, so data has to be set again after a
    // copy.
    std::vector<uint8_t> bytes;
    Pixels pixels;
    // The seed fills every byte, alphas and gaps included, so the same seed and size give the same
    // picture again.
    Picture(int w, int h, Layout l, uint32_t seed) : bytes(size_t(l.pixel_step) * w * h) {
        std::mt19937 random(seed);
        for (uint8_t& b : bytes) b = uint8_t(random());
        const std::ptrdiff_t row = std::ptrdiff_t(l.pixel_step) * w;
        // With reversed rows, row 0 is the last one in memory and the row step is negative. For w
        // 2, h 3 and step 4, data starts at byte 16 and the step is -8, so row 2 lands on byte 0.
        uint8_t* first = bytes.data() + (l.rows_reversed ? row * (h - 1) : 0);
        pixels = Pixels{first, h, w, l.channels, l.rows_reversed ? -row : row, l.pixel_step, 1, l.order};
    }
    // Follows the signed row step, so callers use the same x and y for either row direction.
    // Nothing checks the range: x must be below w and y below h.
    uint8_t* at(int x, int y) { return pixels.data + y * pixels.row + x * pixels.pixel; }
};

TEST(PictureCall, EveryLayoutAndWidthComesBackWhole) {
    const Layout layouts[] = {{3, Order::Rgb, 3, false}, {3, Order::Bgr, 3, false}, {4, Order::Rgb, 4, false},
                              {4, Order::Bgr, 4, false}, {3, Order::Rgb, 5, false}, {4, Order::Rgb, 4, true},
                              {3, Order::Bgr, 3, true},
                              // The colours of RGBA alone, as the browser page hands an opaque picture.
                              {3, Order::Rgb, 4, false}, {3, Order::Bgr, 4, true}};
    // One request serves all the runs, but its picture points into a buffer that lives for one
    // pass of the inner loop, so it is set anew before each run.
    kr32py::Request rq;
    rq.effect = &effect_named("KR2Invert");
    for (const Layout& l : layouts)
        for (int w = 1; w <= 21; ++w) {
            SCOPED_TRACE(testing::Message() << "channels " << l.channels << ", step " << l.pixel_step << ", width "
                                            << w << (l.rows_reversed ? ", rows reversed" : ""));
            const int h = 3;
            Picture in(w, h, l, uint32_t(w));
            // Seed 99 is none of the widths used as seeds for the input, so the result doesn't
            // start out as a copy of it.
            Picture out(w, h, l, 99);
            const std::vector<uint8_t> before = out.bytes;
            rq.picture = in.pixels;
            // An empty string means success; on failure the assertion prints the returned text.
            ASSERT_EQ(kr32py::run(rq, out.pixels, nullptr), "");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Inverting treats the three colours alike and both pictures share a layout,
                    // so one formula holds for Rgb and Bgr: a byte of 200 must come back as 55.
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(out.at(x, y)[c], 255 - in.at(x, y)[c]) << x << "," << y;
                    if (l.channels == 4) {
                        ASSERT_EQ(out.at(x, y)[3], in.at(x, y)[3]) << "alpha " << x << "," << y;
                    }
                    // Runs zero times for packed layouts. The pointer difference gives the byte's
                    // offset in the buffer, which is also right when the rows are reversed.
                    for (int c = l.channels; c < l.pixel_step; ++c)  // the gaps between pixels stay
                        ASSERT_EQ(out.at(x, y)[c], before[size_t(out.at(x, y) + c - out.bytes.data())]);
                }
        }
}

TEST(PictureCall, InPlaceRgbaKeepsItsAlphaWhereverItGoes) {
    const int w = 37, h = 23;
    for (const char* name : {"KR2GreyScale", "KR2RotBmp", "KR2Zoom"}) {
        SCOPED_TRACE(name);
        kr32py::Request rq;
        rq.effect = &effect_named(name);
        rq.values = {{"Num", 4}, {"Angle", 90}, {"wNum", 1.0}};
        // The same picture with every alpha 255, run alone, gives the colours.
        Picture picture(w, h, {4, Order::Rgb, 4, false}, 5);
        Picture opaque = picture;
        // The copy's pixels still point into picture; without this line the run would read the
        // original alphas, not the 255s set below.
        opaque.pixels.data = opaque.bytes.data();
        for (int i = 3; i < int(opaque.bytes.size()); i += 4) opaque.bytes[size_t(i)] = 255;
        Picture want(w, h, {4, Order::Rgb, 4, false}, 6);
        rq.picture = opaque.pixels;
        ASSERT_EQ(kr32py::run(rq, want.pixels, nullptr), "");
        // Taken before the in-place run, which overwrites these bytes. Entry n belongs to pixel n,
        // so byte 7, the second alpha, is found at 7 / 4 = 1.
        const std::vector<uint8_t> alpha_before = [&] {
            std::vector<uint8_t> a;
            for (size_t i = 3; i < picture.bytes.size(); i += 4) a.push_back(picture.bytes[i]);
            return a;
        }();
        rq.picture = picture.pixels;
        // Source and result are the same buffer here, so the effect must give a result of the
        // picture's own size.
        ASSERT_EQ(kr32py::run(rq, picture.pixels, nullptr), "");
        for (size_t i = 0; i < picture.bytes.size(); ++i) {
            // Colours must match the opaque run for all three effects; alphas are compared only
            // for the one that leaves pixels in place.
            if (i % 4 != 3) {
                ASSERT_EQ(picture.bytes[i], want.bytes[i]) << i;
            }
        }
        if (std::strcmp(name, "KR2GreyScale") == 0) {  // pixels stay: so do their alphas
            for (size_t i = 3; i < picture.bytes.size(); i += 4) ASSERT_EQ(picture.bytes[i], alpha_before[i / 4]);
        }
    }
}

// The effects that move pixels (and so their alpha), a colour effect and
// the region cut, each with options that make it do something.
const struct MovingCase {
    const char* name;
    std::map<std::string, double> values;
} kAlphaCases[] = {
    {"KR2Invert", {}},
    {"KR2RotFrame", {{"Angle", 30}}},
    {"KR2RotBmp", {{"Angle", 20}, {"Num", 1}}},
    {"KR2Stretch", {{"wNum", 1.5}, {"hNum", 0.7}}},
    {"KR2Zoom", {{"wNum", 0.6}}},
    {"KR2Spin", {{"Num", 2}, {"Speed", 10}}},
    {"KR2Explode", {{"Num", 1}, {"Speed", 10}}},
    {"KR2Wipe", {{"Num", 3}, {"Speed", 10}}},
    {"KR2Magnify", {{"PtX", 10}, {"PtY", 8}, {"Mode", 1}, {"Ray", 6}, {"Zoom", 2}}},
    {"KR2Flip", {{"Num", 2}, {"FillMode", 1}}},
    {"KR2Wave", {{"Num", 4}}},
    {"KR2Diffuse", {{"Num", 3}}},
    {"KR2TrsptRgn", {{"Color", 0}, {"Num", 1}}},
};

TEST(PictureCall, AnOpaqueRgbaPictureRunsAsItsColoursAndComesBackOpaque) {
    const int w = 29, h = 17;
    for (const MovingCase& c : kAlphaCases) {
        SCOPED_TRACE(c.name);
        kr32py::Request rq;
        rq.effect = &effect_named(c.name);
        rq.values = c.values;
        // The result can differ in size from the picture, so both result buffers take the size
        // computed from the same options as the run.
        const auto [rw, rh] = kr32py::result_size(*rq.effect, rq.values, w, h);
        Picture rgba(w, h, {4, Order::Rgb, 4, false}, 11);
        for (size_t i = 3; i < rgba.bytes.size(); i += 4) rgba.bytes[i] = 255;
        Picture rgb(w, h, {3, Order::Rgb, 3, false}, 0);
        // Drops each fourth byte: source bytes 0, 1, 2, 4 go to 0, 1, 2, 3. This replaces all of
        // the seeded content of rgb.
        for (size_t i = 0, j = 0; i < rgba.bytes.size(); ++i)
            if (i % 4 != 3) rgb.bytes[j++] = rgba.bytes[i];
        Picture from_rgba(rw, rh, {4, Order::Rgb, 4, false}, 12), from_rgb(rw, rh, {3, Order::Rgb, 3, false}, 13);
        rq.picture = rgb.pixels;
        // Set before each of the two runs, so that effects drawing random numbers get the same
        // sequence in both; otherwise the second would carry on where the first stopped and its
        // colours could differ.
        Korel32SetRandomState(1);
        ASSERT_EQ(kr32py::run(rq, from_rgb.pixels, nullptr), "");
        rq.picture = rgba.pixels;
        Korel32SetRandomState(1);
        ASSERT_EQ(kr32py::run(rq, from_rgba.pixels, nullptr), "");
        // Mismatches are counted over the whole result, so a broken effect reports one total and
        // the loop goes on to the next case.
        int colours_differ = 0, not_opaque = 0;
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x) {
                for (int k = 0; k < 3; ++k) colours_differ += from_rgba.at(x, y)[k] != from_rgb.at(x, y)[k];
                // The region cut leaves its own transparency, and nothing else does.
                not_opaque += from_rgba.at(x, y)[3] != 255 && std::strcmp(c.name, "KR2TrsptRgn") != 0;
            }
        EXPECT_EQ(colours_differ, 0);
        EXPECT_EQ(not_opaque, 0);
    }
}

TEST(PictureCall, WhatATurnLeavesEmptyIsOpaqueUnderATransparentPicture) {
    const int w = 30, h = 20;
    kr32py::Request rq;
    rq.effect = &effect_named("KR2RotFrame");
    rq.values = {{"Angle", 45}};
    Picture picture(w, h, {4, Order::Rgb, 4, false}, 14);
    // No source pixel has alpha 255, so that value in the corner can't have been carried over from
    // the picture.
    for (size_t i = 3; i < picture.bytes.size(); i += 4) picture.bytes[i] = 0x80;
    const auto [rw, rh] = kr32py::result_size(*rq.effect, rq.values, w, h);
    Picture out(rw, rh, {4, Order::Rgb, 4, false}, 15);
    rq.picture = picture.pixels;
    ASSERT_EQ(kr32py::run(rq, out.pixels, nullptr), "");
    EXPECT_EQ(out.at(0, 0)[3], 255);         // a corner: the emptied box
    EXPECT_EQ(out.at(rw / 2, rh / 2)[3], 0x80);  // the picture
}

TEST(PictureCall, AnAnimationOverItsFrameBudgetDrawsItsLastPictureOrNothingAtAll) {
    kr32py::install_frame_hook();  // the pauses between frames hand them to the run
    const int w = 60, h = 10;
    kr32py::Request rq;
    rq.effect = &effect_named("KR2Wipe");
    rq.values = {{"Num", 3}, {"Speed", 10}};
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Picture picture(w, h, {channels, Order::Rgb, channels, false}, 16);
        rq.picture = picture.pixels;
        // Reset for each channel count, because the previous pass left it true. This run without
        // frames gives the finished picture that the runs over budget are compared with.
        rq.frames = false;
        Picture want(w, h, {channels, Order::Rgb, channels, false}, 17);
        ASSERT_EQ(kr32py::run(rq, want.pixels, nullptr), "");
        rq.frames = true;
        for (const bool last_picture : {true, false}) {
            SCOPED_TRACE(last_picture);
            // Fresh for each run, so the count, the flag and the stored pixels start from nothing.
            kr32py::Frames frames;
            // For 3 channels this is 60 * 10 * 3 * 2 = 3600 bytes, for 4 channels 4800.
            frames.max_bytes = size_t(w) * h * channels * 2;  // two frames of many
            frames.last_picture_when_over_budget = last_picture;
            Picture out(w, h, {channels, Order::Rgb, channels, false}, 18);
            // Shows whether the result was touched: with last_picture false, out must still hold
            // exactly these bytes.
            const std::vector<uint8_t> before = out.bytes;
            ASSERT_EQ(kr32py::run(rq, out.pixels, &frames), "");
            EXPECT_TRUE(frames.over_budget);
            // Counting goes on past the two frames that fit, while the pixels must end up empty:
            // going over budget leaves no partial animation behind.
            EXPECT_GT(frames.counted, 2u);
            EXPECT_TRUE(frames.pixels.empty());
            EXPECT_EQ(out.bytes, last_picture ? want.bytes : before);
        }
    }
}

}  // namespace
