/*
 * Converts the three button colours to the platform's form and sets them in one call.
 */
#include "system_colours.h"

namespace kr32app {

namespace {
// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels are repacked
// singly.
COLORREF colorref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
}  // namespace

SystemColours system_colours_of(const QPalette& palette) {
    return {colorref(palette.color(QPalette::Button)), colorref(palette.color(QPalette::Dark)),
            colorref(palette.color(QPalette::Light))};
}

SystemColours standard_system_colours() { return {RGB(0xEF, 0xEF, 0xEF), RGB(0x9F, 0x9F, 0x9F), RGB(0xFF, 0xFF, 0xFF)}; }

void hand_system_colours(const SystemColours& colours) {
    // Paired by index with values; the count passed below must match both.
    const int32_t elements[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    const COLORREF values[] = {colours.face, colours.shadow, colours.highlight};
    SetSysColors(3, elements, values);
}

}  // namespace kr32app
