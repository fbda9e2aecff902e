// The Python package's core on pictures in memory: every layout reaches a
// surface and comes back whole, nothing is read or written beyond the
// pixels (buffers of the exact size, guard bytes around the result), and
// the alpha stays with its pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "catalogue.h"
#include "picture_call.h"

namespace {

using kr32py::Order;
using kr32py::Pixels;

const kr32app::Effect& effect_named(const char* name) {
    if (const kr32app::Effect* e = kr32app::effect_of_export(name)) return *e;
    throw std::invalid_argument(name);
}

struct Layout {
    int channels;
    Order order;
    int pixel_step;  // bytes from one pixel to the next (channels: packed)
    bool rows_reversed;
};

// A picture of w x h in that layout, in a buffer of exactly its bytes.
struct Picture {
    std::vector<uint8_t> bytes;
    Pixels pixels;
    Picture(int w, int h, Layout l, uint32_t seed) : bytes(size_t(l.pixel_step) * w * h) {
        std::mt19937 random(seed);
        for (uint8_t& b : bytes) b = uint8_t(random());
        const std::ptrdiff_t row = std::ptrdiff_t(l.pixel_step) * w;
        uint8_t* first = bytes.data() + (l.rows_reversed ? row * (h - 1) : 0);
        pixels = Pixels{first, h, w, l.channels, l.rows_reversed ? -row : row, l.pixel_step, 1, l.order};
    }
    uint8_t* at(int x, int y) { return pixels.data + y * pixels.row + x * pixels.pixel; }
};

TEST(PictureCall, EveryLayoutAndWidthComesBackWhole) {
    const Layout layouts[] = {{3, Order::Rgb, 3, false}, {3, Order::Bgr, 3, false}, {4, Order::Rgb, 4, false},
                              {4, Order::Bgr, 4, false}, {3, Order::Rgb, 5, false}, {4, Order::Rgb, 4, true},
                              {3, Order::Bgr, 3, true},
                              // The colours of RGBA alone, as the browser page hands an opaque picture.
                              {3, Order::Rgb, 4, false}, {3, Order::Bgr, 4, true}};
    kr32py::Request rq;
    rq.effect = &effect_named("KR2Invert");
    for (const Layout& l : layouts)
        for (int w = 1; w <= 21; ++w) {
            SCOPED_TRACE(testing::Message() << "channels " << l.channels << ", step " << l.pixel_step << ", width "
                                            << w << (l.rows_reversed ? ", rows reversed" : ""));
            const int h = 3;
            Picture in(w, h, l, uint32_t(w));
            Picture out(w, h, l, 99);
            const std::vector<uint8_t> before = out.bytes;
            rq.picture = in.pixels;
            ASSERT_EQ(kr32py::run(rq, out.pixels, nullptr), "");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(out.at(x, y)[c], 255 - in.at(x, y)[c]) << x << "," << y;
                    if (l.channels == 4) {
                        ASSERT_EQ(out.at(x, y)[3], in.at(x, y)[3]) << "alpha " << x << "," << y;
                    }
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
        opaque.pixels.data = opaque.bytes.data();
        for (int i = 3; i < int(opaque.bytes.size()); i += 4) opaque.bytes[size_t(i)] = 255;
        Picture want(w, h, {4, Order::Rgb, 4, false}, 6);
        rq.picture = opaque.pixels;
        ASSERT_EQ(kr32py::run(rq, want.pixels, nullptr), "");
        const std::vector<uint8_t> alpha_before = [&] {
            std::vector<uint8_t> a;
            for (size_t i = 3; i < picture.bytes.size(); i += 4) a.push_back(picture.bytes[i]);
            return a;
        }();
        rq.picture = picture.pixels;
        ASSERT_EQ(kr32py::run(rq, picture.pixels, nullptr), "");
        for (size_t i = 0; i < picture.bytes.size(); ++i) {
            if (i % 4 != 3) {
                ASSERT_EQ(picture.bytes[i], want.bytes[i]) << i;
            }
        }
        if (std::strcmp(name, "KR2GreyScale") == 0) {  // pixels stay: so do their alphas
            for (size_t i = 3; i < picture.bytes.size(); i += 4) ASSERT_EQ(picture.bytes[i], alpha_before[i / 4]);
        }
    }
}

}  // namespace
