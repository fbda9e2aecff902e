// The effects as the command line and its manual describe them, beside the
// demo's own texts (which speak of the selected area and the form): a short
// summary, what each mode number does, and the options that show the effect
// best in a gallery where its defaults change little or nothing.
#pragma once

#include "catalogue.h"

namespace kr32app {

struct CommandLineText {
    const char* name;      // the export
    const char* summary;   // one line, in the command line's words
    const char* modes;     // "1: ...; 2: ..." for a Num that picks a mode, else null
    const char* showcase;  // "--Num 130" where the defaults show little, else null
    // The effect acts on areas of one colour, which a photograph hardly
    // has: a gallery shows it on the picture reduced to a few colours.
    bool on_flat_colours = false;
};

// The effect's texts; every effect of the catalogue has them.
const CommandLineText& command_line_text(const Effect& effect);

}  // namespace kr32app
