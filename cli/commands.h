// kr32's sub-commands: list, apply and gallery, with their help.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace kr32cli {

// Runs the command line (without the program's name). Messages go to
// `out` and `err`; returns the exit code: 0 done, 1 a picture failed,
// 2 a bad command line.
int run_command_line(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace kr32cli
