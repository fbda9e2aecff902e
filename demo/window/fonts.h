// The program's fonts, with free stand-ins where Comic Sans MS or Verdana
// are not installed.
#pragma once

#include <QFont>
#include <QStringList>

namespace kr32demo {

// The first of `families` that is installed, at `points`.
inline QFont font_of(const QStringList& families, double points, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

inline QFont comic(double points, bool bold) {
    return font_of({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")}, points, bold);
}

inline QFont verdana(double points, bool bold) {
    return font_of({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}, points, bold);
}

}  // namespace kr32demo
