// Dialog1: the main window's one common-dialog control. Its colour dialog
// opens on the colour last chosen in it (black the first time); its file
// dialogs offer bitmaps first, and other pictures.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace kr32demo {

class CommonDialog {
public:
    // The chosen colour, or nothing when the dialog was cancelled or closed.
    std::optional<QColor> choose_colour(QWidget* parent);

    // The chosen file, or nothing when cancelled. Saving asks before a file
    // is overwritten.
    std::optional<QString> open_file(QWidget* parent);
    std::optional<QString> save_file(QWidget* parent);

private:
    QColor colour_{Qt::black};
    QString folder_;
};

}  // namespace kr32demo
