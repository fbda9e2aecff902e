// The program's fonts, with free stand-ins where Comic Sans MS or Verdana
// are not installed.
#pragma once

#include <QFont>

namespace kr32demo {

inline QFont comic(double points, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

inline QFont verdana(double points, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace kr32demo
