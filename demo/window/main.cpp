// kr32demo: one copy per user at a time; a second start ends silently.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include "form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kr32demo"));
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    // The lock dies with its process, so a crashed copy does not block the next.
    QLockFile lock(runtime + QStringLiteral("/kr32demo.lock"));
    if (!lock.tryLock(0)) return 0;

    kr32demo::Form1 window(QApplication::applicationDirPath());
    if (!window.start_up()) return 1;
    return QApplication::exec();
}
