// kr32: Korel32's effects on picture files, from the shell.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "commands.h"
#include "effect_call.h"

int main(int argc, char** argv) {
    // The gallery writes text on its contact sheet, which needs Qt's GUI
    // part (without a display: offscreen); reading and writing pictures
    // does not.
    // Qt's own notes (a missing runtime folder, an encoder's complaint) are
    // not shown: kr32 says what failed in its own one-line messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(message));
    });
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && QByteArray(argv[1]) == "gallery") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    kr32cli::install_frame_hook();
    QTextStream out(stdout), err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = kr32cli::run_command_line(args, out, err);
    out.flush();
    err.flush();
    return code;
}
