// One effect run as the demo runs it on its whole picture: the result's
// size, the surfaces the export draws on and reads, and its arguments taken
// from the options. Shared by kr32 and the Python package; no Qt here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "catalogue.h"
#include "export_call.h"
#include "memory_surface.h"

namespace kr32app {

// An option's value by its declared name (colours as 0x00BBGGRR); 0 for an
// option the effect has not.
using OptionValue = std::function<double(std::string_view name)>;

// The width and height of the effect's result on a picture of w x h: the
// scales' new size, the turned frame's square of the picture's diagonal.
std::pair<int, int> result_size(const Effect& effect, const OptionValue& value, int w, int h);

// The animations, the turned frame and the scales draw on a fresh surface,
// the demo's emptied picture box; the other effects on the picture itself.
bool draws_on_fresh_surface(const Effect& effect);

struct Stage {
    std::unique_ptr<MemorySurface> picture;  // holds the picture (the caller's)
    std::unique_ptr<MemorySurface> dest;     // the fresh surface (the caller's, or made here)
    std::unique_ptr<MemorySurface> copy;     // the picture's copy, where the demo reads one
    HDC D = 0, S = 0, C = 0;                 // drawn on; read; the copy (or the picture)
    // What a fresh surface holds where nothing is drawn: the button face
    // (the demo's emptied picture box) unless set.
    std::optional<COLORREF> empty_box;
    // The surface drawn on, handed over.
    std::unique_ptr<MemorySurface> release_drawn() { return dest ? std::move(dest) : std::move(picture); }
};

// The part [0, width) x [0, height) of its fresh surface that the effect
// draws over, every pixel of it, whatever the surface held: the scales'
// scaled picture. Empty (0 x 0) for the other effects.
struct DrawnPart {
    int width = 0, height = 0;
};
DrawnPart drawn_whole(const Effect& effect, const OptionValue& value, int w, int h);

// Lays out the stage around its picture (w x h) for a result of rw x rh: a
// fresh surface is filled with the button face and keeps, for the scales,
// what of the picture still shows there; what the effect will draw over
// (`drawn`) is left as it is. False when memory is short.
bool set_stage(Stage& stage, const Effect& effect, int w, int h, int rw, int rh, DrawnPart drawn = {});

struct Rectangle {
    int x, y, w, h;
};

// The export's arguments on the stage: the whole picture or `rect`, the
// second picture (bw x bh) and the options.
ExportArgs export_args(const Effect& effect, const Stage& stage, const OptionValue& value, int w, int h, int rw,
                       std::optional<Rectangle> rect, HDC second, int bw, int bh);

}  // namespace kr32app
