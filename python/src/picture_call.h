// An effect on a picture held in someone else's memory (a NumPy array):
// the picture reaches a surface (or is one, when its layout allows), the
// export runs as the demo runs it on its whole picture, and the result is
// written where the caller wants it. No Python here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"

namespace kr32py {

enum class Order { Rgb, Bgr };

// Pixels of 3 or 4 channels of one byte; strides in bytes, any sign.
struct Pixels {
    uint8_t* data = nullptr;
    int height = 0, width = 0, channels = 0;
    std::ptrdiff_t row = 0, pixel = 0, channel = 0;
    Order order = Order::Rgb;
};

struct Request {
    const kr32app::Effect* effect = nullptr;
    std::map<std::string, double> values;  // every option by its declared name, colours as 0x00BBGGRR
    std::optional<std::array<int, 4>> rect;  // x, y, w, h; the whole picture when unset
    Pixels picture;
    std::optional<Pixels> second;
    bool frames = false;  // keep every frame of an animation
};

// An animation's frames, each in the result's layout (its channels and
// order, packed rows; opaque), as long as they fit in max_bytes together.
struct Frames {
    size_t max_bytes = 0;
    int width = 0, height = 0, channels = 0;
    std::vector<std::unique_ptr<uint8_t[]>> pixels;
    size_t counted = 0;        // the animation's frames
    bool over_budget = false;  // they would not fit (none kept), or memory ran out (some left out)
    // Where the frames would not fit: true, the animation is drawn all the
    // same and its last picture is the result, no frame kept; false, nothing
    // is drawn (the caller reports the budget).
    bool last_picture_when_over_budget = false;
};

// The result's width and height for a picture of w x h.
std::pair<int, int> result_size(const kr32app::Effect& effect, const std::map<std::string, double>& values, int w,
                                int h);

// Runs the request and writes the result into `out`, which has the result's
// size and the picture's channels (4 for KR2TrsptRgn); `out` may be the
// picture itself. Returns an error text, empty on success.
std::string run(const Request& request, const Pixels& out, Frames* frames);

// Whether run's error says the platform could not have the memory (a
// surface or a window): Python's MemoryError.
inline constexpr std::string_view kShortOfMemory = "not enough memory";
inline bool short_of_memory(const std::string& error) { return error.rfind(kShortOfMemory, 0) == 0; }

// Frees the memory kept for pictures between calls.
void release_kept_memory();

// Pauses of the animations do not sleep: they hand the frame to the
// running call, which keeps it when asked to. Call once.
void install_frame_hook();

// The export of that name, or null.
void* export_named(const char* name);

}  // namespace kr32py
