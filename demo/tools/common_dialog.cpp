#include "common_dialog.h"

#include <QColorDialog>

namespace kr32demo {

std::optional<QColor> CommonDialog::choose_colour(QWidget* parent) {
    QColorDialog dialog(colour_, parent);
    dialog.setObjectName(QStringLiteral("Dialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    colour_ = dialog.currentColor();
    return colour_;
}

}  // namespace kr32demo
