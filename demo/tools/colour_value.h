// Colour values 0x00BBGGRR and Qt's colours.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "kr32_platform.h"

namespace kr32demo {

inline QColor to_qcolor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline QRgb to_qrgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline COLORREF to_colorref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Text in `colour` while enabled; disabled text stays greyed.
inline void set_text_colour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, colour);
        p.setColor(group, QPalette::Text, colour);
    }
    w->setPalette(p);
}

// A label's or frame's back colour (shown where it fills its background).
inline void set_back_colour(QWidget* w, COLORREF colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, to_qcolor(colour));
    w->setPalette(p);
}
inline COLORREF back_colour(const QWidget* w) { return to_colorref(w->palette().color(QPalette::Window)); }

}  // namespace kr32demo
