// An effect's options: the parameters of its declared list that a caller
// chooses (the surfaces and the rectangle are the picture's own), with the
// catalogue's ranges and defaults. No Qt here: the Python package uses it.
#pragma once

#include <vector>

#include "catalogue.h"

namespace kr32app {

enum class OptionKind {
    Integer,  // a whole number in [minimum, maximum]
    Decimal,  // a number in [minimum, maximum]
    Colour,   // a colour, 0x00BBGGRR
    Column,   // a column of the picture (default its middle)
    Row,      // a row of the picture (default its middle)
};

struct OptionSpec {
    const char* name;  // as in the export's declaration
    OptionKind kind;
    double minimum = 0, maximum = 0, initial = 0;  // Integer, Decimal; Colour: initial is 0x00BBGGRR
};

std::vector<OptionSpec> option_specs(const Effect& effect);

// The kind's name where a catalogue is handed on as data (Python, the
// browser page): "integer", "decimal", "colour", "column", "row".
const char* option_kind_name(OptionKind kind);

// Whether the effect's export takes a rectangle of the picture (Left, Top
// and its sides); the others work on the whole picture.
bool takes_rectangle(const Effect& effect);

// Whether the effect reads a second picture; the fills only in their tiled
// mode 3.
bool takes_second_picture(const Effect& effect);
bool needs_second_picture(const Effect& effect, int num);

// Whether the effect moves pixels (flips, turns, scales, waves, scatters,
// animations), so that what goes with a pixel (its alpha) must move too.
bool moves_pixels(const Effect& effect);

// Whether the effect maps each pixel by its own colour alone: not by its
// place, its neighbours, another pixel or random numbers (the colour
// mappings). Over a whole picture it may then run a strip of rows at a
// time, each strip drawn as a picture of its own, with the same result.
bool maps_each_pixel_alone(const Effect& effect);

}  // namespace kr32app
