/*
 * Pairs each catalogue effect with the words that the command line and the gallery use for it. The
 * table and the catalogue are joined by export name, not by position: a caller passes an Effect,
 * and command_line_text walks the rows until the names agree. The sorted order thus helps the
 * reader and the test, while the lookup would work in any order. The array's size is kEffectCount,
 * so one row too many does not compile, but one too few compiles and leaves a last row of null
 * pointers. An effect added to the catalogue therefore needs its row here in the same change.
 */
#include "command_line_texts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kr32app {

namespace {

// Sorted as the catalogue is; a test holds the two together.
constexpr std::array<CommandLineText, kEffectCount> kTexts{{
    {"KR23DSystem", "repaints the picture in the desktop's three 3-D colours (shadow, face, highlight)",
     "1, 2: two ways of giving the three colours to dark, middle and light", nullptr},
    {"KR2Blend", "lays the second picture (--with) at a point, mixed in by a percentage, its background colour left out",
     "0: the picture on top; 50: half each; 100: the second picture on top", nullptr},
    {"KR2Blur", "smears the picture sideways, interlaced, over Num pixels", nullptr, nullptr},
    {"KR2Contrast", "raises (above 100) or lowers (below 100) the contrast", nullptr, "--Num 130"},
    {"KR2Diffuse", "scatters the pixels at random within Num pixels, as frosted glass", nullptr, nullptr},
    {"KR2Emboss", "a relief of the picture's red channel, tinted by the colour given", nullptr, nullptr},
    {"KR2Evanescent", "fades the picture toward the colour of one of its pixels (Num: how far)", nullptr, "--Num 40"},
    {"KR2Explode", "an animation: the picture grows out of a small frame",
     "1: from the middle; 2: from the left; 3: from the right; 4: from the bottom; 5: from the top", nullptr},
    {"KR2Exposure", "lightens (above 100) or darkens (below 100) the picture", nullptr, "--Num 150"},
    {"KR2FillArea", "flood-fills the area around a point, as a paint bucket does",
     "1: with the colour; 2: with the button face; 3: with the second picture (--with) as a pattern", nullptr, true},
    {"KR2FillColor", "repaints every pixel of the colour found at a point",
     "1: with the colour; 2: with the button face; 3: with the second picture (--with) as a pattern", nullptr, true},
    {"KR2Filter", "averages the picture with the colour given, as a coloured filter", nullptr, nullptr},
    {"KR2Flip", "flips, mirrors or half-mirrors the picture",
     "1: left to right; 2: upside down; 3: the left half mirrored onto the right; 4: the right half onto the left; "
     "5: the top half onto the bottom; 6: the bottom half onto the top; --FillMode 1: an opaque background; "
     "--FillMode 2: a transparent background",
     nullptr},
    {"KR2Ghost", "a folded grey rendering, as a ghost (Num: the folding)", nullptr, nullptr},
    {"KR2Gradient", "paints the background (the colour at a point) with a gradient of two colours",
     "1: vertical; 2: horizontal; 3: circular; 4, 5: diagonal", nullptr, true},
    {"KR2GreyCol", "turns the picture grey but for one hue",
     "1: red kept; 2: yellow kept; 3: blue kept; 4: green kept; 5: magenta kept", nullptr},
    {"KR2GreyScale", "turns the picture into Num levels of grey (2: black and white)", nullptr, "--Num 8"},
    {"KR2Grid", "keeps only a lattice of pixels, one every Num, on a plain background", nullptr, nullptr},
    {"KR2Hard", "reduces the picture to black, white and the primary colours", "1, 2: two variants", nullptr},
    {"KR2Invert", "inverts every colour, as a photographic negative", nullptr, nullptr},
    {"KR2Laser", "banded false colours from the picture's differences with itself at a random distance", nullptr, nullptr},
    {"KR2Magnify", "magnifies the area around a point, as a glass does", nullptr, "--Ray 100 --Zoom 3"},
    {"KR2Mask", "paints every pixel that is not the background colour in the colour given", nullptr, nullptr},
    {"KR2Medium", "redraws the picture in a drawing medium", "1: ink wash; 2: red chalk (sanguine); 3: sepia",
     nullptr},
    {"KR2Mix", "stretches the second picture (--with) over the picture and mixes the two by a percentage",
     "1: the picture on top; 50: half each; 100: the second picture on top", nullptr},
    {"KR2Monochrome", "repaints the picture in shades of the colour given", nullptr, nullptr},
    {"KR2Mosaic", "turns the picture into a mosaic of Num x Num squares", nullptr, nullptr},
    {"KR2Neon", "combines each pixel with its lower-right neighbour: edges glow like neon", nullptr, nullptr},
    {"KR2Opalescent", "combines each pixel with its lower-right neighbour: an opalescent sheen", nullptr, nullptr},
    {"KR2Outline", "a black and white contour drawing, as a colouring book (Num: the brightness step)", nullptr, nullptr},
    {"KR2Palette", "reduces each colour channel to Num levels (Num x Num x Num colours)", nullptr, nullptr},
    {"KR2Papers", "takes the three colour channels from offset places, as transparent coloured papers", nullptr, nullptr},
    {"KR2Pastel", "softens the colours into pastel tints", nullptr, nullptr},
    {"KR2Precious", "subtracts a neighbour's colour value from each pixel's, in metallic false colours", "1: from the pixel below; 2: from the pixel on the "
     "right; 3: from the pixel on the diagonal", nullptr},
    {"KR2RotBmp", "turns the picture by Angle degrees within its own frame",
     "1: the corners left opaque; 2: the corners left as they were (transparent)", nullptr},
    {"KR2RotFrame", "turns the whole picture by Angle degrees on a square large enough to hold it", nullptr, nullptr},
    {"KR2Sharp", "sharpens the picture against each pixel's upper-left neighbour (Num: the divisor)", nullptr, "--Num 2"},
    {"KR2Soften", "softens the colours: red mixed into green and blue", nullptr, nullptr},
    {"KR2Solarize", "solarizes the picture: dark tones are lifted", "1: light; 2: middle; 3: strong", nullptr},
    {"KR2Special", "builds each colour from the other two", "1, 2, 3: three variants", nullptr},
    {"KR2Spin", "an animation: the picture spins in or builds up",
     "1: spins in about a vertical axis; 2: about a horizontal axis; 3: column by column from the left; 4: from "
     "the right; 5: row by row from the top; 6: from the bottom; 7, 8: a stretched band slides past",
     nullptr},
    {"KR2SpotLight", "adds a round light of the colour given, of radius Num, around a point", nullptr, "--Num 100"},
    {"KR2Stretch", "scales the picture by wNum across and hNum down", nullptr, nullptr},
    {"KR2Texture", "darkens the picture by the second picture (--with) tiled over it, as a texture", nullptr, nullptr},
    {"KR2TileBmp", "tiles the second picture (--with) over the picture, as a wallpaper", nullptr, nullptr},
    {"KR2TrsptRgn", "makes a colour transparent (written with an alpha channel)",
     "1: the background (the colour of pixel 1,1); 2: the colour given", nullptr, true},
    {"KR2TubeLight", "tints the picture by the colour given and lights it with a band of light from one side",
     "1: the tube on the left; 2: on the right", nullptr},
    {"KR2ValRGB", "removes one or two colour channels",
     "1: no red; 2: no green; 3: no blue; 4: no red or green; 5: no green or blue; 6: no blue or red", nullptr},
    {"KR2Wave", "moves the columns up and down along a sine of Num pixels", nullptr, nullptr},
    {"KR2WebColors", "reduces the picture to the 216 web colours", nullptr, nullptr},
    {"KR2Wipe", "an animation: the picture wipes in",
     "1: a window grows from the middle; 2: slides in from the left; 3: from the right; 4: from the top; "
     "5: from the bottom; 6: stretches in from the left; 7: from the right; 8: from the top; 9: from the bottom",
     nullptr},
    {"KR2XRay", "a black and white map of where the brightness changes, as an X-ray", "1, 2: two rules", nullptr},
    {"KR2Zoom", "scales the whole picture by wNum", nullptr, nullptr},
}};

}  // namespace

// Returns a reference into the constant table, valid for the life of the program; the caller frees
// nothing. The summary is set in each row, but modes and showcase may be null and must be tested
// before they are printed. KR2Blur has neither, KR2Contrast has a showcase ("--Num 130") and no
// modes, and KR2Flip has modes and no showcase. A null modes does not mean that the effect has no
// Num: for KR2Blur, Num is a number of pixels and not a choice. on_flat_colours is left out of
// most rows and is then false; the two fills, KR2Gradient and KR2TrsptRgn set it.
const CommandLineText& command_line_text(const Effect& effect) {
    // The characters are compared and not the pointers, because the same literal in two source
    // files may have two addresses. For KR2Blur the first two rows fail and the third matches.
    // Nothing but the name of the Effect is read, so a copy of a catalogue row finds the same text
    // as the row itself. strcmp needs a real string on both sides, so neither effect.name nor the
    // name of a row that the search reaches may be null. Were a name listed twice, the first row
    // would win.
    const auto it = std::find_if(kTexts.begin(), kTexts.end(),
                                 [&](const CommandLineText& t) { return std::strcmp(t.name, effect.name) == 0; });
    // Reached when the catalogue has a name that this table lacks, which is a mistake in the
    // program and not in the user's input; hence logic_error. A name typed by a user should go
    // through effect_of_export first, which answers an unknown one with null. The first part is
    // made a std::string because two C strings cannot be joined with +.
    if (it == kTexts.end()) throw std::logic_error(std::string("no command-line text for ") + effect.name);
    // The iterator is not the end here, so it may be dereferenced. The reference is to the row and
    // outlives the iterator.
    return *it;
}

}  // namespace kr32app
