// Dialog1: the main window's one common-dialog control. Its colour dialog
// opens on the colour last chosen in it (black the first time).
#pragma once

#include <QColor>
#include <optional>

class QWidget;

namespace kr32demo {

class CommonDialog {
public:
    // The chosen colour, or nothing when the dialog was cancelled or closed.
    std::optional<QColor> choose_colour(QWidget* parent);
    QColor colour() const { return colour_; }

private:
    QColor colour_{Qt::black};
};

}  // namespace kr32demo
