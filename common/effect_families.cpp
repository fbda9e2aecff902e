/*
 * Sorts effects into families by looking up the export name, less its prefix, in a table of
 * space-separated lists. A family's place in the table is also its order, so moving a row changes
 * the order callers see.
 */
#include "effect_families.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kr32app {

namespace {

// Hides the PanelPart flag of the same name from the header within this unnamed namespace.
constexpr const char* kColour = "Colour";
constexpr const char* kSpatial = "Spatial and texture";
constexpr const char* kGeometry = "Geometry and composition";

struct Row {
    Family family;
    const char* exports;  // space-separated names, without "KR2"
};

constexpr Row kFamilies[] = {
    {{kColour, "Grey levels"}, "GreyScale GreyCol Monochrome"},
    {{kColour, "Brightness, contrast and channels"}, "Contrast Exposure Filter Solarize ValRGB"},
    {{kColour, "Tone remapping"}, "Hard Medium Pastel Special"},
    {{kColour, "Colour quantisation"}, "Palette WebColors"},
    {{kColour, "Threshold and key colour"}, "3DSystem Mask"},
    {{kColour, "Raster operations"}, "Invert Neon Opalescent Precious XRay"},
    {{kSpatial, "Neighbourhood filters"}, "Blur Emboss Laser Outline Sharp Soften"},
    {{kSpatial, "Displacement and texture"}, "Diffuse Grid Mosaic Papers Wave"},
    {{kSpatial, "Tone and lighting"}, "Evanescent Ghost SpotLight TubeLight"},
    {{kGeometry, "Mirroring"}, "Flip"},
    {{kGeometry, "Rotation"}, "RotBmp RotFrame"},
    {{kGeometry, "Scaling and magnifier"}, "Magnify Stretch Zoom"},
    {{kGeometry, "Tiling and blending"}, "Blend Mix Texture TileBmp"},
    {{kGeometry, "Fills and gradient"}, "FillArea FillColor Gradient"},
    {{kGeometry, "Animated transitions"}, "Explode Spin Wipe"},
    {{kGeometry, "Window region"}, "TrsptRgn"},
};

// Accepts whole words only: "Grey" is found in "GreyScale GreyCol" but refused, as no blank or end
// follows it. The name must not be empty, or the search would never advance.
bool listed(const char* exports, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* at = exports; (at = std::strstr(at, name)) != nullptr; at += n)
        if ((at == exports || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0')) return true;
    return false;
}

}  // namespace

Family family_of(const Effect& effect) {
    const char* name = effect.name + 3;  // after "KR2"
    // A reference, since the order is the row's distance from the table's start: "Palette" gives
    // 3.
    for (const Row& row : kFamilies)
        if (listed(row.exports, name)) return {row.family.group, row.family.name, int(&row - kFamilies)};
    throw std::logic_error(std::string("no family for ") + effect.name);
}

}  // namespace kr32app
