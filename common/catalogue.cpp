/*
 * Keeps the effects in one constant table and hands its rows out by position or by export name.
 * The table is built in three layers, each needing the one before it: parameter lists, signatures
 * whose spans point into those lists, and rows that copy a signature and add texts, bars and panel
 * flags. What a row says then drives the run: the Call in its signature decides the surfaces and
 * the result size, and its bars name the option that each scroll value feeds. Nothing here changes
 * at run time, so callers may keep pointers and references to the rows.
 */
#include "catalogue.h"

namespace kr32app {

namespace {

// The parameter lists as the declaration texts show them. The names keep
// their documented spelling: Pty with a small y beside PtX, Height for the
// evanescent effect.
constexpr Param kRectNum[] = {{"hDestDC"}, {"Left"}, {"Top"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"Num"}};
// Color stands where kRectNum has Num. The four effects with this list therefore have no bar in
// use and show the colour part of the panel instead.
constexpr Param kRectColor[] = {{"hDestDC"}, {"Left"}, {"Top"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"Color"}};
// No option follows the source size, so both bars are unused in the rows with this list.
constexpr Param kRect[] = {{"hDestDC"}, {"Left"}, {"Top"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}};
// Differs from kRectNum in the word Height alone. That is why it needs a list of its own for the
// declaration text but no Call of its own: its signature says RectNum, and the arguments go in the
// same order.
constexpr Param kEvanescent[] = {{"hDestDC"}, {"Left"}, {"Top"}, {"hSrcDC"}, {"SrcWidth"}, {"Height"}, {"Num"}};
// The place is a point, not Left and Top, and the size that follows is that of the second picture,
// which the row asks for with Pictures::Second.
constexpr Param kBlend[] = {{"hDestDC"}, {"PtX"}, {"Pty"}, {"hBmpDC"}, {"BmpWidth"}, {"BmpHeight"}, {"Num"}};
// An animation is told the size of its source but no place in the destination. Num comes from the
// row's first bar and Speed from its second.
constexpr Param kAnimation[] = {{"hDestDC"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"Num"}, {"Speed"}};
// Shared by the two fills. Color and the bitmap both stand in the list whatever Num selects; for
// Num 2, export_args puts the button face in place of the chosen colour.
constexpr Param kFill[] = {{"hDestDC"}, {"PtX"},      {"Pty"},       {"DestWidth"}, {"DestHeight"},
                           {"hBmpDC"},  {"BmpWidth"}, {"BmpHeight"}, {"Color"},     {"Num"}};
// Two mode numbers: Num picks the kind of flip and FillMode the background, so the row needs both
// of its bars.
constexpr Param kFlip[] = {{"hDestDC"},  {"Left"},      {"Top"}, {"hSrcDC"},
                           {"SrcWidth"}, {"SrcHeight"}, {"Num"}, {"FillMode"}};
// There is no source DC here: the gradient is painted on the destination alone. Color1 and Color2
// are what bring kTwoColours into the row.
constexpr Param kGradient[] = {{"hDestDC"}, {"DestWidth"}, {"DestHeight"}, {"Color1"}, {"Color2"}, {"Num"}};
// PtY has a capital Y here, unlike the Pty of the other lists with a point. export_args asks for
// the option by this exact spelling when the Call is Magnify, so the two have to change together.
constexpr Param kMagnifyParams[] = {{"hDestDC"}, {"PtX"}, {"PtY"}, {"hSrcDC"}, {"Mode"}, {"Ray"}, {"Zoom"}};
// Destination and source each have a size, so a second picture of another size can be stretched
// over the area.
constexpr Param kMix[] = {{"hDestDC"}, {"Left"},     {"Top"},       {"DestWidth"}, {"DestHeight"},
                          {"hSrcDC"},  {"SrcWidth"}, {"SrcHeight"}, {"Num"}};
constexpr Param kRotBmp[] = {{"hDestDC"}, {"Left"},     {"Top"},       {"DestWidth"}, {"DestHeight"},
                             {"hSrcDC"},  {"SrcWidth"}, {"SrcHeight"}, {"Angle"},     {"Num"}};
// export_args fills MaxWidth from the result width, which for this effect is the picture's
// diagonal: 500 for a picture of 300 x 400. With no Num in the list, the row's first bar is unused
// and the angle comes from the second.
constexpr Param kRotFrame[] = {{"hDestDC"}, {"MaxWidth"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"Angle"}};
constexpr Param kSpotLight[] = {{"hDestDC"}, {"PtX"}, {"Pty"}, {"Num"}, {"Color"}};
// The true marks wNum and hNum as doubles, since a scale such as 0.5 has no whole-number form.
// Parameters without the mark take the default, which is not a double.
constexpr Param kStretch[] = {{"hDestDC"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"wNum", true}, {"hNum", true}};
constexpr Param kTile[] = {{"hDestDC"}, {"DestWidth"}, {"DestHeight"}, {"hBmpDC"}, {"BmpWidth"}, {"BmpHeight"}};
// The one list that does not begin with hDestDC. Inside this unnamed namespace the array hides the
// header's int constant kTrsptRgn; after the namespace closes, the plain name would match both and
// would not compile.
constexpr Param kTrsptRgn[] = {{"hSrcHwnd"}, {"SrcWidth"}, {"SrcHeight"}, {"Color"}, {"Num"}};
constexpr Param kTubeLight[] = {{"hDestDC"},   {"Left"},  {"Top"},    {"hSrcDC"}, {"SrcWidth"},
                                {"SrcHeight"}, {"Color"}, {"SelLux"}, {"Num"}};
// One scale serves both axes: result_size and drawn_whole apply wNum to the height as well, so a
// zoom keeps the picture's proportions.
constexpr Param kZoom[] = {{"hDestDC"}, {"hSrcDC"}, {"SrcWidth"}, {"SrcHeight"}, {"wNum", true}};

// A Signature holds a span, which is a pointer and a length, and not a copy of the names. The
// lists above have static storage, so the spans stay valid in each copy of a signature; a list
// local to a function would leave them dangling.
constexpr Signature kRectNumSig{kRectNum, Call::RectNum};
constexpr Signature kRectColorSig{kRectColor, Call::RectColor};
constexpr Signature kRectSig{kRect, Call::Rect};
constexpr Signature kEvanescentSig{kEvanescent, Call::RectNum};
constexpr Signature kBlendSig{kBlend, Call::Blend};
constexpr Signature kAnimationSig{kAnimation, Call::Animation};
constexpr Signature kFillSig{kFill, Call::Fill};
constexpr Signature kFlipSig{kFlip, Call::Flip};
constexpr Signature kGradientSig{kGradient, Call::Gradient};
constexpr Signature kMagnifySig{kMagnifyParams, Call::Magnify};
constexpr Signature kMixSig{kMix, Call::Mix};
constexpr Signature kRotBmpSig{kRotBmp, Call::RotBmp};
constexpr Signature kRotFrameSig{kRotFrame, Call::RotFrame};
constexpr Signature kSpotLightSig{kSpotLight, Call::SpotLight};
// The last argument sets two_blanks_after_hSrcDC, which is false unless given. This signature and
// kZoomSig are the two that set it.
constexpr Signature kStretchSig{kStretch, Call::Stretch, true};
constexpr Signature kTileSig{kTile, Call::Tile};
constexpr Signature kTrsptRgnSig{kTrsptRgn, Call::TrsptRgn};
constexpr Signature kTubeLightSig{kTubeLight, Call::TubeLight};
constexpr Signature kZoomSig{kZoom, Call::Zoom, true};

// A whole-number bar that feeds Num. Nothing checks that the initial value lies in the range, so
// the rows have to see to it: num(2, 20, 5) runs from 2 to 20 and starts at 5.
constexpr Bar num(int minimum, int maximum, int initial) { return {minimum, maximum, initial, false, Feeds::Num}; }
// For whole-number bars that feed another option than Num. KR2Magnify uses it for both of its bars
// and so has no Num at all.
constexpr Bar bar(int minimum, int maximum, int initial, Feeds feeds) {
    return {minimum, maximum, initial, false, feeds};
}
// The three numbers count tenths, which lets a bar of whole numbers carry a fraction: tenths(1,
// 100, 5, Feeds::WNum) runs from 0.1 to 10 and starts at 0.5, and KR2Zoom's 15 means 1.5. A plain
// 1 to 10 here would end the scale at 1.0.
constexpr Bar tenths(int minimum, int maximum, int initial, Feeds feeds) {
    return {minimum, maximum, initial, true, feeds};
}
// Feeds nothing, so used() is false and the zeros of its range have no meaning. Rows are filled by
// position, so it must be written out even where an effect has no bar, or the fields after it
// would not line up.
constexpr Bar kNone{};

// A row's position is its ActionType, so a row inserted or moved shifts the ones after it;
// kMagnify (21) and kTrsptRgn (45) in the header must then follow. To reach guard or needs_point,
// the fields before them have to be spelled out, which is why a plain false stands in some rows.
// The four rows that set needs_point are also the ones with kPoint. A new effect needs
// kEffectCount raised too: with fewer rows than the count, the last ones would have null names,
// which effect_of_export must not compare.
const std::array<Effect, kEffectCount> kCatalogue{{
    {"KR23DSystem", "The selected area is painted with the selected 3D system colors", kRectNumSig,
     "Num : 2 options - (default = 1)", num(1, 2, 1), kNone},
    {"KR2Blend", "Two pictures are mixed using a process similar to \"alpha blending\"", kBlendSig,
     "Num : 0 to 100 - (default = 50)\r\n     -0 (Picture1 On Top)\r\n     -50 (50%, 50%)\r\n"
     "     -100 (Picture2 On Top)",
     num(0, 100, 50), kNone, kPoint, Pictures::Second, false, Guard::SelectionMode, true},
    {"KR2Blur", "\"Blur\" effect on the selected area", kRectNumSig, "Num : 2 to 20 - (default = 5)", num(2, 20, 5),
     kNone},
    {"KR2Contrast", "Modify contrasts on the selected area", kRectNumSig, "Num : 0 to 200 - (default 100)",
     num(0, 200, 100), kNone},
    {"KR2Diffuse", "\"Diffuse\" effect on the selected area", kRectNumSig, "Num : 2 to 20 - (default = 5)",
     num(2, 20, 5), kNone},
    {"KR2Emboss", "\"Emboss effect\" : 3D effect on the selected area (depends on the selected color)", kRectColorSig,
     "Use a selected color", kNone, kNone, kColour},
    {"KR2Evanescent", "\"Evanescent effect\" on the selected area", kEvanescentSig, "Num : 0 to 100 - (default = 80)",
     num(0, 100, 80), kNone},
    {"KR2Explode", "Some ways of loading the selected picture", kAnimationSig, "KR2Explode : 1 to 5 - (default = 1)",
     num(1, 5, 1), bar(1, 50, 5, Feeds::Speed), 0, Pictures::SourceCopy},
    {"KR2Exposure", "Modify exposure on the selected area", kRectNumSig, "KR2Exposure : 0 to 200 - (default = 100)",
     num(0, 200, 100), kNone},
    {"KR2FillArea", "Paint the pointed area with the selected brush", kFillSig,
     "Num : 1 to 3 - (default = 1)\r\n      1 = paint the pointed area with the selected color\r\n"
     "      2 = paint the pointed area with the transparent color\r\n"
     "      3 = paint the pointed area with the selected bitmap",
     num(1, 3, 1), kNone, kPoint | kColour, Pictures::Second, false, Guard::SelectionMode, true},
    {"KR2FillColor", "Paint the pointed color with the selected brush", kFillSig,
     "Num : 1 to 3 - (default = 1)\r\n      1 = paint the pointed color with the selected color\r\n"
     "      2 = paint the pointed color with the transparent color\r\n"
     "      3 = paint the pointed color with the selected bitmap",
     num(1, 3, 1), kNone, kPoint | kColour, Pictures::Second, false, Guard::SelectionMode, true},
    {"KR2Filter", "Use the selected color filter on the selected area", kRectColorSig, "Use a selected color", kNone,
     kNone, kColour},
    {"KR2Flip", "A lot of flip and mirror processes", kFlipSig,
     "Num : 1 = horizontal - 2 = vertical\r\n      3= right (selection) - 4 = left (selection)\r\n"
     "      5 = down (selection) - 6 = up (selection)\r\nFillMode : 1 = opaque - 2 = transparent background",
     num(1, 6, 2), bar(1, 2, 2, Feeds::FillMode), 0, Pictures::None, false, Guard::CircularPolygonal},
    {"KR2Ghost", "\"Ghost effect\" on the selected area", kRectNumSig, "Num : 1 to 20 - (default = 5)", num(2, 20, 5),
     kNone},
    {"KR2Gradient", "Paint the pointed area with the selected gradient", kGradientSig,
     "Num : 1 to 5 - (default = 1)\r\n      1 = vertical - 2 = horizontal\r\n      3 = circular - 4, 5 = diagonal",
     num(1, 5, 1), kNone, kTwoColours},
    {"KR2GreyCol", "Paint the selected area with a 256 greyscale but keep one pre-selected color", kRectNumSig,
     "Num : 1 to 5 - (default = 2)\r\n256 greyscale and one preselected color", num(1, 5, 2), kNone},
    {"KR2GreyScale", "Paint the selected area using black and white or the selected greyscale", kRectNumSig,
     "Num : 2 to 256 - (default = 256)\r\n      2 = black and white\r\n      256 = 256 greyscale", num(2, 256, 256),
     kNone},
    {"KR2Grid", "\"Grid effect\" on the selected area", kRectNumSig, "Num: 2 to 10 - (default = 3)", num(2, 10, 3),
     kNone},
    {"KR2Hard", "\"Hard effect\" on the selected area (reduced palette)", kRectNumSig,
     "KR2Hard : 1 to 2 - (default = 1)", num(1, 2, 1), kNone},
    {"KR2Invert", "Invert colors in the the selected area by inverting the value of each pixel", kRectSig,
     "Video-inverse process", kNone, kNone},
    {"KR2Laser", "\"Laser effect\" on the selected area", kRectNumSig, "KR2Laser : 2 to 20 (default = 5)",
     num(2, 20, 5), kNone},
    {"KR2Magnify", "Magnify the area under the mouse", kMagnifySig,
     "Move the screenmouse on the picture\r\n     -Size of the destination picture (10 to 100)\r\n"
     "     -Scale (Zoom value 1 to 10)",
     bar(10, 100, 50, Feeds::GlassSize), bar(1, 10, 5, Feeds::MagnifyZoom), kMagnifier},
    {"KR2Mask", "\"Mask\" effect (monochrome) on the selected area (depends on the selected color)", kRectColorSig,
     "KR2Mask : use a selected color", kNone, kNone, kColour},
    {"KR2Medium", "\"Medium effect\" on the selected area (sanguine, sepia, china ink)", kRectNumSig,
     "KR2Medium\r\n     Num=1 (lavis)\r\n     Num=2 (sanguine)\r\n     Num=3 (sepia)", num(1, 3, 2), kNone},
    {"KR2Mix", "Mix two bitmaps on the selected area using a pre-defined value (process similar to AlphaBlending)",
     kMixSig,
     "KR2Mix: 1 to 100 (default = 50 process similar to Alpha Blending)\r\n1- Picture1 On Top\r\n"
     "100- Picture2 On Top",
     num(1, 100, 50), kNone, 0, Pictures::Second},
    {"KR2Monochrome", "Convert to monochrome the selected area (depends on the selected color)", kRectColorSig,
     "KR2Monochrome use a selected color", kNone, kNone, kColour},
    {"KR2Mosaic", "Convert the selected area to a mosaic of colored squares (Num x Num pixels)", kRectNumSig,
     "KR2Mosaic", num(2, 20, 10), kNone},
    {"KR2Neon", "\"Neon effect\" on the selected area", kRectSig, "KR2Neon", kNone, kNone},
    {"KR2Opalescent", "\"Opalescent effect\" on the selected area", kRectSig, "KR2Opalescent", kNone, kNone},
    {"KR2Outline", "Outline the selected area (coloring book for children)", kRectNumSig,
     "KR2Outline : 2 to 128 (default = 64)", num(2, 128, 64), kNone},
    {"KR2Palette", "Convert the selected area using a new pre-selected palette", kRectNumSig,
     "KR2Palette : (2\u00B3 = 8 colors to 30\u00B3 = 27000 colors)", num(2, 30, 4), kNone},
    {"KR2Papers", "\"Transparent colored papers\" effect on the selected area", kRectNumSig,
     "KR2Papers : 2 to 20 (default = 13)", num(2, 20, 13), kNone},
    {"KR2Pastel", "\"Pastel\" effect on the selected area", kRectSig, "KR2Pastel", kNone, kNone},
    {"KR2Precious", "\"Precious\" effect on the selected area", kRectNumSig, "KR2Precious : 1 to 3 (default = 2)",
     num(1, 3, 2), kNone},
    {"KR2RotBmp", "Rotate the selected area on the picture (0-360 degrees, with or without transparency)", kRotBmpSig,
     "KR2RotBmp\r\nwith (2) or without(1) transparent background\r\nRotate the selection (0 to 360 degrees)",
     num(1, 2, 2), bar(0, 360, 30, Feeds::Angle)},
    {"KR2RotFrame", "Rotate the whole picture on the form (0-360 degrees)", kRotFrameSig,
     "KR2RotFrame\r\nRotate the picture\r\n(frame and bitmap from 0 to 360 degrees)", kNone,
     bar(0, 360, 30, Feeds::Angle), 0, Pictures::SourceCopy, false, Guard::SelectionMode},
    {"KR2Sharp", "Return a \"Sharpened image\" of the selected area", kRectNumSig, "KR2Sharp : 2 to 20 (default = 5)",
     num(2, 20, 5), kNone},
    {"KR2Soften", "Return a \"Softened image\" of the selected area", kRectNumSig, "KR2Soften : 2 to 3 (default = 2)",
     num(2, 3, 2), kNone},
    {"KR2Solarize", "Return a \"Solarized  image\" of the selected area", kRectNumSig,
     "KR2Solarize : 1 to 3 (default = 2)", num(1, 3, 2), kNone},
    {"KR2Special", "\"Special effect\" on the selected area", kRectNumSig, "KR2Special : 1 to 3 (default = 2)",
     num(1, 3, 2), kNone},
    {"KR2Spin", "\"Spin effects\" : Different ways to load a picture", kAnimationSig,
     "\"Spin\" (options 1-2), \"Progressive\" (options 3-4-5-6)\r\n\r\n Speed (1-100)", num(1, 8, 1),
     bar(1, 100, 3, Feeds::Speed), 0, Pictures::SourceCopy, false, Guard::SelectionMode},
    {"KR2SpotLight", "Set a spotlight in a preselected  circular area", kSpotLightSig,
     "Radius of the SpotLight : 20 to 100 (default = 50)", num(20, 100, 50), kNone, kPoint | kColour, Pictures::None,
     false, Guard::SelectionMode, true},
    {"KR2Stretch", "Stretch the selected picture", kStretchSig,
     "Width : 0.1 to 10 (default = 0.5)\r\n\r\nHeight : 0.1 to 10 (default = 1)", tenths(1, 100, 5, Feeds::WNum),
     tenths(1, 100, 10, Feeds::HNum), 0, Pictures::SourceCopy, true},
    {"KR2Texture", "\"Texture effect\", blend the picture with a pre-selected texture", kTileSig, "KR2Texture", kNone,
     kNone, 0, Pictures::Second},
    {"KR2TileBmp", "\"Wall paper effect\" using the selected picture", kTileSig, "KR2TileBmp", kNone, kNone, 0,
     Pictures::Second},
    {"KR2TrsptRgn", "Create a true transparent region by deleting a pre-selected color", kTrsptRgnSig,
     "KR2TrsptRgn : 1 to 2 (default = 1)\r\n     1- Transparent background\r\n"
     "     2- The selected color is set to transparent",
     num(1, 2, 1), kNone},
    {"KR2TubeLight", "Set a tubelight of pre defined color on the picture, ", kTubeLightSig,
     "KR2TubeLight :\r\n    -1 (Tubelight on the left)\r\n    -2 (Tubelight on the right)", num(1, 2, 1),
     bar(10, 100, 100, Feeds::SelLux), kColour},
    {"KR2ValRGB", "Modify the RGB colors", kRectNumSig, "KR2ValRGB", num(1, 6, 1), kNone},
    {"KR2Wave", "\"Wave effect\"  on the selected area", kRectNumSig, "KR2Wave: 1 to 6 (default = 3)", num(1, 6, 3),
     kNone},
    {"KR2WebColors", "Convert the colors to the 216 web colors", kRectSig, "KR2WebColors", kNone, kNone},
    {"KR2Wipe", "\"Wipe effects\" : Different ways to load a picture", kAnimationSig,
     "     -\"Zoom\" (option 1)\r\n     -\"Slide\" (options 2-3-4-5)\r\n     -\"Stretch\" (options 6-7-8-9)\r\n"
     "Speed (1-10)",
     num(1, 9, 1), bar(1, 10, 5, Feeds::Speed), 0, Pictures::SourceCopy, true, Guard::SelectionMode},
    {"KR2XRay", "\"KR2XRay\" : black and white effect", kRectNumSig, "KR2XRay : 2 effects", num(1, 2, 2), kNone},
    {"KR2Zoom", "Zoom : modify the scale of the whole picture", kZoomSig, "KR2Zoom : 0.1 to 10 (default = 1.5)",
     tenths(1, 100, 15, Feeds::WNum), kNone, 0, Pictures::SourceCopy, true},
}};

}  // namespace

// Returns the table itself and not a copy, so the address of a row is the same at each call. The
// header's effect() indexes it with at(), so an ActionType outside 0 to 52 throws
// std::out_of_range; a negative one turns into a huge size_t and throws as well.
const std::array<Effect, kEffectCount>& catalogue() { return kCatalogue; }

// A linear search that compares the whole name, case included: "KR2Blur" gives row 2, while
// "Blur", "kr2blur" and an empty name give null. Null is an ordinary answer here, so a caller with
// a name typed by a user has to test for it.
const Effect* effect_of_export(std::string_view name) {
    // The loop variable must stay a reference: the address returned is that of the row in the
    // table, and a copy would be gone on return.
    for (const Effect& e : kCatalogue)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace kr32app
