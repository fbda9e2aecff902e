#include "desktop.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace kr32demo {

namespace {

QSettings settings() { return QSettings(QStringLiteral("Korel32"), QStringLiteral("kr32demo")); }

// The desktop's terminal emulator: $TERMINAL, else Debian's
// x-terminal-emulator; empty when neither can be found.
QString terminal_emulator() {
    const QString chosen = qEnvironmentVariable("TERMINAL").trimmed();
    if (!chosen.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(chosen);
        if (!found.isEmpty()) return found;
    }
    return QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
}

// The Exec line of a desktop entry with its file field codes filled in. An
// entry that runs in a terminal (Terminal=true) runs inside the desktop's
// terminal emulator; with none there is no command.
QStringList exec_line(const QString& desktop_file, const QString& file) {
    QFile entry(desktop_file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&entry);
    bool in_entry = false, terminal = false;
    QStringList command;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) in_entry = line == QLatin1String("[Desktop Entry]");
        if (!in_entry) continue;
        if (line.startsWith(QLatin1String("Terminal=")))
            terminal = line.mid(9).trimmed() == QLatin1String("true");
        if (!line.startsWith(QLatin1String("Exec=")) || !command.isEmpty()) continue;
        for (const QString& word : QProcess::splitCommand(line.mid(5))) {
            if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") ||
                word == QLatin1String("%U"))
                command << file;
            else if (!(word.size() == 2 && word.startsWith('%')))
                command << word;
        }
        if (!command.isEmpty() && !command.contains(file)) command << file;
    }
    if (command.isEmpty() || !terminal) return command;
    const QString emulator = terminal_emulator();
    if (emulator.isEmpty()) return {};
    return QStringList{emulator, QStringLiteral("-e")} + command;
}

// The desktop entry named as the default for `mime_type` by the first
// mimeapps.list (then defaults.list) that names one, in freedesktop.org's
// order: the user's configuration, the system's, then the applications
// folders.
QString default_entry_from_lists(const QString& mime_type) {
    QStringList lists;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        lists << dir + QStringLiteral("/mimeapps.list") << dir + QStringLiteral("/defaults.list");
    for (const QString& list : lists) {
        QFile f(list);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&f);
        bool defaults = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith('[')) defaults = line == QLatin1String("[Default Applications]");
            if (!defaults || !line.startsWith(mime_type + '=')) continue;
            for (const QString& id : line.mid(mime_type.size() + 1).split(';', Qt::SkipEmptyParts))
                if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id.trimmed()).isEmpty())
                    return id.trimmed();
        }
    }
    return {};
}

}  // namespace

QStringList text_editor_command(const QString& file) {
    // xdg-mime knows each desktop's own rules; without it, the lists.
    QString id;
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
        if (query.waitForFinished(3000)) id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    }
    if (id.isEmpty()) id = default_entry_from_lists(QStringLiteral("text/plain"));
    if (id.isEmpty()) return {};
    const QString desktop_file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    return desktop_file.isEmpty() ? QStringList() : exec_line(desktop_file, file);
}

bool run_program_and_wait(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted()) return false;
    // The program's one thread waits here: the window is not repainted and
    // takes no input until the other program has ended.
    process.waitForFinished(-1);
    return true;
}

QString author_email() {
    return settings().value(QStringLiteral("author/email"), QStringLiteral("korel32@example.org")).toString();
}

QString author_web() {
    return settings().value(QStringLiteral("author/web"), QStringLiteral("https://example.org/korel32")).toString();
}

}  // namespace kr32demo
