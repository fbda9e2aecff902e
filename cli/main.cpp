// kr32: Korel32's effects on picture files, from the shell.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

#include "commands.h"
#include "effect_call.h"
#include "safe_output.h"
#include "standard_error.h"
#include "system_colours.h"

int main(int argc, char** argv) {
    FILE* const own_err = kr32cli::own_standard_error();
    // A write past a file-size limit fails with EFBIG, reported and the old
    // file kept, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Interrupted (Ctrl+C, SIGTERM, a closed terminal): no temporary file
    // is left beside an output, and no result half written.
    kr32app::remove_temporaries_on_signals();
    // File names travel as text: one that is not UTF-8 would be read or
    // written under another name, so it is refused.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (QString::fromUtf8(a).toUtf8() != a) {
            fprintf(own_err, "kr32: \"%s\" is not UTF-8 text; kr32 takes names and values in UTF-8 only\n",
                    qPrintable(QString::fromUtf8(a)));
            return 2;
        }
    }
    // The gallery writes text on its contact sheet, which needs Qt's GUI
    // part (without a display: offscreen); reading and writing pictures
    // does not.
    // Qt's own notes (a missing runtime folder, an encoder's complaint) are
    // not shown: kr32 says what failed in its own one-line messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(kr32cli::own_standard_error(), "%s\n", qPrintable(message));
    });
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && QByteArray(argv[1]) == "gallery") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // No desktop to ask: the colours the demo takes on one without a colour theme.
    kr32app::hand_system_colours(kr32app::standard_system_colours());
    kr32cli::install_frame_hook();
    QTextStream out(stdout), err(own_err);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    int code;
    try {
        code = kr32cli::run_command_line(args, out, err);
    } catch (const std::bad_alloc&) {
        err << "kr32: not enough memory\n";
        code = 1;
    } catch (const std::system_error& e) {
        err << "kr32: cannot start a thread: " << QString::fromLocal8Bit(e.what()).toLower() << "\n";
        code = 1;
    }
    out.flush();
    err.flush();
    return code;
}
