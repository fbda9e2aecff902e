// An effect's options on the command line: the parameters of its declared
// list that a caller chooses (the surfaces and the rectangle are the
// picture's own), with the catalogue's ranges and defaults.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "option_specs.h"

namespace kr32cli {

using kr32app::Effect;

using kr32app::needs_second_picture;
using kr32app::OptionKind;
using kr32app::takes_second_picture;

struct Option {
    QString name;  // as in the export's declaration
    OptionKind kind;
    double minimum = 0, maximum = 0, initial = 0;  // Integer, Decimal; Colour: initial is 0x00BBGGRR
};

// The effect's options (kr32app::option_specs), a colour given as #RRGGBB.
std::vector<Option> options_of(const Effect& effect);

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
