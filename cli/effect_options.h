// An effect's options on the command line: the parameters of its declared
// list that a caller chooses (the surfaces and the rectangle are the
// picture's own), with the catalogue's ranges and defaults.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "catalogue.h"

namespace kr32cli {

using kr32app::Effect;

enum class OptionKind {
    Integer,  // a whole number in [minimum, maximum]
    Decimal,  // a number in [minimum, maximum]
    Colour,   // #RRGGBB
    Column,   // a column of the picture (default its middle)
    Row,      // a row of the picture (default its middle)
};

struct Option {
    QString name;  // as in the export's declaration
    OptionKind kind;
    double minimum = 0, maximum = 0, initial = 0;  // Integer, Decimal; Colour: initial is 0x00BBGGRR
};

std::vector<Option> options_of(const Effect& effect);

// Whether the effect reads a second picture (given with --with); for the
// fills only in their tiled mode 3.
bool needs_second_picture(const Effect& effect, int num);
bool takes_second_picture(const Effect& effect);

// "#RRGGBB" as 0x00BBGGRR; nothing for another text.
std::optional<uint32_t> parse_colour(const QString& text);
QString colour_text(uint32_t colour);

// The effect of that name: the export's name or the name without "KR2",
// in any case; null if there is none.
const Effect* find_effect(const QString& name);

// The name among `names` nearest to `wrong` (fewest single-letter edits,
// ignoring case), for "did you mean" hints.
QString nearest(const QString& wrong, const std::vector<QString>& names);

}  // namespace kr32cli
