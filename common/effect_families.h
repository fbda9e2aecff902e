// The effects by family, as the library's folders group them (colour,
// spatial, geometry) and, within each, by what they do. No Qt here: the
// browser page lists the effects so.
#pragma once

#include "catalogue.h"

namespace kr32app {

struct Family {
    const char* group;  // "Colour", "Spatial and texture", "Geometry and composition"
    const char* name;   // "Grey levels", "Rotation", ...
    int order = 0;      // the families' place in that grouping, from 0
};

// Every effect of the catalogue has one.
Family family_of(const Effect& effect);

}  // namespace kr32app
