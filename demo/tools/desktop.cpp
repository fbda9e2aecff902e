#include "desktop.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace kr32demo {

namespace {

QSettings settings() { return QSettings(QStringLiteral("Korel32"), QStringLiteral("kr32demo")); }

// The Exec line of a desktop entry with its file field codes filled in.
QStringList exec_line(const QString& desktop_file, const QString& file) {
    QFile entry(desktop_file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&entry);
    bool in_entry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) in_entry = line == QLatin1String("[Desktop Entry]");
        if (!in_entry || !line.startsWith(QLatin1String("Exec="))) continue;
        QStringList command;
        for (const QString& word : QProcess::splitCommand(line.mid(5))) {
            if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") ||
                word == QLatin1String("%U"))
                command << file;
            else if (!(word.size() == 2 && word.startsWith('%')))
                command << word;
        }
        if (!command.isEmpty() && !command.contains(file)) command << file;
        return command;
    }
    return {};
}

}  // namespace

QStringList text_editor_command(const QString& file) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    if (!query.waitForFinished(3000)) return {};
    const QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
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
