/*
 * Passes the three system colours to and from the platform as one value.
 */
#include "system_colours.h"

namespace kr32app {

namespace {
// This order must match values[] and the fields of SystemColours: face, shadow, highlight.
constexpr int32_t kElements[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}  // namespace

SystemColours standard_system_colours() { return {RGB(0xEF, 0xEF, 0xEF), RGB(0x9F, 0x9F, 0x9F), RGB(0xFF, 0xFF, 0xFF)}; }

void hand_system_colours(const SystemColours& colours) {
    const COLORREF values[] = {colours.face, colours.shadow, colours.highlight};
    SetSysColors(3, kElements, values);
}

SystemColours current_system_colours() {
    return {GetSysColor(kElements[0]), GetSysColor(kElements[1]), GetSysColor(kElements[2])};
}

}  // namespace kr32app
