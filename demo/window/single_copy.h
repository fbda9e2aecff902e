// One copy of the program per user at a time. The first start takes a lock
// and listens on a socket beside it, in the user's own runtime folder; a
// later start finds the lock taken, asks the running copy to come forward
// and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace kr32demo {

class SingleCopy : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(const QString& runtime_folder);

    // True for the first copy, which then listens for later starts. The lock
    // dies with its process, so a copy that crashed does not block the next.
    bool claim();
    // Asks the running copy to come forward; false when none answers.
    bool ask_running_copy_to_come_forward() const;

signals:
    void come_forward_asked();

private:
    QLockFile lock_;
    QString socket_path_;
    QLocalServer server_;
};

}  // namespace kr32demo
