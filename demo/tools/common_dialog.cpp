/*
 * Runs Qt's own colour and file dialogs modally and hands back the choice, or nothing. Opening and
 * saving share choose_file and one remembered folder, so each starts where the last accepted file
 * dialog ended.
 */
#include "common_dialog.h"

#include <QColorDialog>
#include <QFileDialog>

namespace kr32demo {

namespace {

const QStringList kFilters = {QStringLiteral("Bitmaps (*.bmp *.BMP)"),
                              QStringLiteral("Pictures (*.bmp *.BMP *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG)")};

// folder is both input and output: empty leaves the dialog's own starting place, and a cancelled
// dialog leaves it unchanged.
std::optional<QString> choose_file(QWidget* parent, QFileDialog::AcceptMode mode, QString& folder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Dialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(kFilters);
    // A name typed without an extension gets one, whichever filter is selected: "plan" becomes
    // "plan.bmp".
    if (mode == QFileDialog::AcceptSave) dialog.setDefaultSuffix(QStringLiteral("bmp"));
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    folder = dialog.directory().absolutePath();
    return dialog.selectedFiles().front();
}

}  // namespace

std::optional<QColor> CommonDialog::choose_colour(QWidget* parent) {
    QColorDialog dialog(colour_, parent);
    dialog.setObjectName(QStringLiteral("Dialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Stored only after acceptance, so a cancelled dialog does not change the colour the next one
    // opens on.
    colour_ = dialog.currentColor();
    return colour_;
}

std::optional<QString> CommonDialog::open_file(QWidget* parent) {
    return choose_file(parent, QFileDialog::AcceptOpen, folder_);
}

std::optional<QString> CommonDialog::save_file(QWidget* parent) {
    return choose_file(parent, QFileDialog::AcceptSave, folder_);
}

}  // namespace kr32demo
