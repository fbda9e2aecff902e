/*
 * Shows modal boxes that hold the caller until answered, and words the refusal of oversized
 * pictures.
 */
#include "messages.h"

namespace kr32demo {

void show_message(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool ask_yes_no(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

QString over_budget_text(const QString& what, QSize size, qint64 budget) {
    // One arg() call fills all four places in a single pass, so a %2 inside `what` stays as it is.
    return QStringLiteral("%1 is %2 x %3 pixels, more than the program takes (%4 pixels).")
        .arg(what, QString::number(size.width()), QString::number(size.height()), QString::number(budget));
}

}  // namespace kr32demo
