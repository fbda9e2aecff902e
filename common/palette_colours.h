// The system colours of a Qt palette, for the demo's desktop.
#pragma once

#include <QPalette>

#include "system_colours.h"

namespace kr32app {

// A palette's button, dark and light colours.
SystemColours system_colours_of(const QPalette& palette);

}  // namespace kr32app
