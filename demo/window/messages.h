// The program's message boxes: a text, a title and one of the four icons.
#pragma once

#include <QMessageBox>
#include <QSize>
#include <QString>

namespace kr32demo {

// The title of message boxes that give none of their own.
inline const QString kProgramTitle = QStringLiteral("KOREL32DLL");

void show_message(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon);
// True for Yes.
bool ask_yes_no(QWidget* parent, const QString& text, const QString& title);

// "WHAT is W x H pixels, more than the program takes (BUDGET pixels)."
QString over_budget_text(const QString& what, QSize size, qint64 budget);

}  // namespace kr32demo
