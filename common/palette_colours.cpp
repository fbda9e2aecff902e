/*
 * Packs three colours of a Qt palette's current colour group into COLORREFs, leaving out their
 * alpha.
 */
#include "palette_colours.h"

namespace kr32app {

namespace {
COLORREF colorref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
}  // namespace

SystemColours system_colours_of(const QPalette& palette) {
    return {colorref(palette.color(QPalette::Button)), colorref(palette.color(QPalette::Dark)),
            colorref(palette.color(QPalette::Light))};
}

}  // namespace kr32app
