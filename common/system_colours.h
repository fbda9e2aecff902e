// The system colours the effects and the demo's panel read from the
// platform: the button face, its shadow and its highlight. No Qt here: the
// Python package hands them too.
#pragma once

#include "kr32_platform.h"

namespace kr32app {

struct SystemColours {
    COLORREF face, shadow, highlight;
};

// Those of Qt's standard palette, what the demo takes on a desktop with no
// colour theme of its own: #EFEFEF, #9F9F9F and #FFFFFF. For programs with
// no desktop to ask.
SystemColours standard_system_colours();
// Hands them to the platform, for every later call.
void hand_system_colours(const SystemColours& colours);
// Those the platform holds now.
SystemColours current_system_colours();

}  // namespace kr32app
