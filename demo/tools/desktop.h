// Other programs of the desktop: the text editor for the order form, a
// program started and waited for, and the author's addresses, which are
// settings (organisation "Korel32", application "kr32demo").
#pragma once

#include <QString>
#include <QStringList>

namespace kr32demo {

// The desktop's text editor for `file` as a program and its arguments,
// from the desktop entry named for plain text (by xdg-mime, else by the
// mimeapps.list files). An entry that runs in a terminal runs inside the
// desktop's terminal emulator ($TERMINAL, else x-terminal-emulator). Empty
// when there is no such entry, or it needs a terminal and there is none.
QStringList text_editor_command(const QString& file);

// Starts the program (no shell in between) and waits until it ends; false
// when it cannot be started.
bool run_program_and_wait(const QString& program, const QStringList& arguments);

QString author_email();  // setting "author/email"
QString author_web();    // setting "author/web"

}  // namespace kr32demo
