/*
 * Answers questions about a catalogue effect from its signature, its two bars and its name.
 * option_specs walks the declared parameters in order and turns each recognised name into a spec,
 * with the range of the bar that feeds it or with fixed values. The predicates after it look at
 * parameter names, the pictures field or fixed lists of export names. Nothing here keeps state
 * between calls.
 */
#include "option_specs.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <optional>

namespace kr32app {

namespace {

// The bar whose value reaches `feeds`, if the effect has one.
const Bar* bar_for(const Effect& e, Feeds feeds) {
    if (e.bar1.feeds == feeds) return &e.bar1;
    if (e.bar2.feeds == feeds) return &e.bar2;
    return nullptr;
}

std::optional<OptionSpec> from_bar(const Effect& e, const char* name, Feeds feeds) {
    const Bar* b = bar_for(e, feeds);
    if (!b) return std::nullopt;
    // A bar in tenths holds ten times the value: a minimum of 5 and an initial 15 become 0.5 and
    // 1.5.
    if (b->tenths) return OptionSpec{name, OptionKind::Decimal, b->minimum / 10.0, b->maximum / 10.0, b->initial / 10.0};
    return OptionSpec{name, OptionKind::Integer, double(b->minimum), double(b->maximum), double(b->initial)};
}

}  // namespace

std::vector<OptionSpec> option_specs(const Effect& e) {
    struct Fed {
        const char* name;
        Feeds feeds;
    };
    // Names are matched exactly, case included. Two differ from their feed: Ray takes GlassSize
    // and Zoom takes MagnifyZoom.
    static constexpr Fed kFed[] = {{"Num", Feeds::Num},       {"Speed", Feeds::Speed}, {"FillMode", Feeds::FillMode},
                                   {"Angle", Feeds::Angle},   {"SelLux", Feeds::SelLux}, {"wNum", Feeds::WNum},
                                   {"hNum", Feeds::HNum},     {"Ray", Feeds::GlassSize}, {"Zoom", Feeds::MagnifyZoom}};
    std::vector<OptionSpec> out;
    for (const Param& p : e.signature.params) {
        const std::string_view name = p.name;
        std::optional<OptionSpec> o;
        for (const Fed& f : kFed)
            if (name == f.name) o = from_bar(e, p.name, f.feeds);
        // These names need no bar. A column or row keeps a range of zeros, as the picture's size
        // is not known here.
        if (name == "Mode") o = OptionSpec{p.name, OptionKind::Integer, 0, 1, 0};
        else if (name == "Color") o = OptionSpec{p.name, OptionKind::Colour, 0, 0, double(kDefaultColor)};
        else if (name == "Color1") o = OptionSpec{p.name, OptionKind::Colour, 0, 0, double(kDefaultColor1)};
        else if (name == "Color2") o = OptionSpec{p.name, OptionKind::Colour, 0, 0, double(kDefaultColor2)};
        else if (name == "PtX") o = OptionSpec{p.name, OptionKind::Column};
        else if (name == "Pty" || name == "PtY") o = OptionSpec{p.name, OptionKind::Row};
        // Still empty for a name matched nowhere, such as Left, and for a listed name whose effect
        // has no bar feeding it: neither becomes an option.
        if (o) out.push_back(*o);
    }
    return out;
}

const char* option_kind_name(OptionKind kind) {
    switch (kind) {
        case OptionKind::Integer: return "integer";
        case OptionKind::Decimal: return "decimal";
        case OptionKind::Colour: return "colour";
        case OptionKind::Column: return "column";
        case OptionKind::Row: return "row";
    }
    return "";
}

bool takes_rectangle(const Effect& e) {
    for (const Param& p : e.signature.params)
        if (std::string_view(p.name) == "Left") return true;
    return false;
}

bool takes_second_picture(const Effect& e) { return e.pictures == Pictures::Second; }

bool needs_second_picture(const Effect& e, int num) {
    if (!takes_second_picture(e)) return false;
    // With Call::Fill, num 3 needs the second picture and num 2 does not; with another call, num
    // makes no difference.
    return e.signature.call != Call::Fill || num == 3;
}

bool moves_pixels(const Effect& e) {
    // alpha_way relies on this list: a moving effect left out of it would have its alpha kept in
    // place while its colours move.
    static const char* const kMoving[] = {"KR2Diffuse", "KR2Explode", "KR2Flip", "KR2Magnify", "KR2RotBmp", "KR2RotFrame",
                                          "KR2Spin",    "KR2Stretch", "KR2Wave", "KR2Wipe",    "KR2Zoom"};
    return std::any_of(std::begin(kMoving), std::end(kMoving), [&](const char* n) { return std::strcmp(n, e.name) == 0; });
}

bool maps_each_pixel_alone(const Effect& e) {
    // Not KR2Mask (it keys on one pixel of the picture), KR2Evanescent (on
    // the colour at a point), KR23DSystem (its bands are placed on the
    // rectangle) nor KR2Neon and KR2Opalescent (they read a neighbour).
    static const char* const kAlone[] = {"KR2Contrast", "KR2Exposure",   "KR2Filter", "KR2GreyCol", "KR2GreyScale",
                                         "KR2Hard",     "KR2Invert",     "KR2Medium", "KR2Monochrome",
                                         "KR2Palette",  "KR2Pastel",     "KR2Solarize", "KR2Special", "KR2ValRGB",
                                         "KR2WebColors"};
    return std::any_of(std::begin(kAlone), std::end(kAlone), [&](const char* n) { return std::strcmp(n, e.name) == 0; });
}

}  // namespace kr32app
