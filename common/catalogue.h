// The effect catalogue: one constant row per effect, indexed by ActionType,
// the position of the export's name in the sorted effect list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kr32app {

// The option variable that a scroll bar's value reaches (through its value
// label).
enum class Feeds { None, Num, Speed, FillMode, Angle, SelLux, WNum, HNum, GlassSize, MagnifyZoom };

struct Bar {
    int minimum = 0;
    int maximum = 0;
    int initial = 0;
    bool tenths = false;  // the value is shown and passed divided by 10
    Feeds feeds = Feeds::None;
    bool used() const { return feeds != Feeds::None; }
};

// Further parts of the parameter panel that an effect uses.
enum PanelPart : unsigned {
    kPoint = 1,       // Frame3, the insert point
    kColour = 2,      // Frame6, SelectedColor
    kTwoColours = 4,  // Frame8, Color1 and Color2
    kMagnifier = 8,   // Check1, and no Start button
};

enum class Pictures {
    None,
    Second,      // Picture2 shown and passed as the bitmap or second picture
    SourceCopy,  // Picture1's picture copied into Picture3, the call's source
};

// Selection modes that make Start refuse the run.
enum class Guard {
    None,
    SelectionMode,      // circle and polygon: "This function does'nt work with selection mode."
    CircularPolygonal,  // circle and polygon: the message naming both
};

struct Param {
    const char* name;
    bool is_double = false;
};

// The shape of an effect's library call, one for each declared parameter
// list (the effects of one list take their arguments alike).
enum class Call {
    RectNum,
    RectColor,
    Rect,
    Blend,
    Animation,
    Fill,
    Flip,
    Gradient,
    Magnify,
    Mix,
    RotBmp,
    RotFrame,
    SpotLight,
    Stretch,
    Tile,
    TrsptRgn,
    TubeLight,
    Zoom,
};

struct Signature {
    std::span<const Param> params;
    Call call;
    bool two_blanks_after_hSrcDC = false;
};

struct Effect {
    const char* name;         // the export, and the text of its List1 item
    const char* description;  // Label6
    Signature signature;      // the declared parameters of Label5
    const char* options;      // Label3, lines joined by CR LF
    Bar bar1;                 // HScroll1
    Bar bar2;                 // HScroll2
    unsigned panel = 0;       // PanelPart flags
    Pictures pictures = Pictures::None;
    bool whole_picture_always = false;
    Guard guard = Guard::None;
    bool needs_point = false;
};

// The colours an effect takes until one is chosen: Color (and Color1) a
// light orange, Color2 a dark red, as 0x00BBGGRR.
inline constexpr uint32_t kDefaultColor = 0x00C0E0FF;
inline constexpr uint32_t kDefaultColor1 = kDefaultColor;
inline constexpr uint32_t kDefaultColor2 = 0x000000C0;

inline constexpr int kEffectCount = 53;
inline constexpr int kTrsptRgn = 45;
inline constexpr int kMagnify = 21;

const std::array<Effect, kEffectCount>& catalogue();
inline const Effect& effect(int ActionType) { return catalogue().at(static_cast<size_t>(ActionType)); }
// The effect whose export is `name` exactly ("KR2Blur"), or null.
const Effect* effect_of_export(std::string_view name);

}  // namespace kr32app
