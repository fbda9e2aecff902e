// One copy of the program per user at a time. The first start takes a lock
// and listens on a socket beside it, in a folder of the user's own; a later
// start finds the lock taken, asks the running copy to come forward and
// ends.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <deque>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kr32demo {

class SingleCopy : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(const QString& folder);

    // The folder for the lock and socket: the user's runtime folder, else a
    // folder of the program's in the user's cache (never a shared folder,
    // such as /tmp, where another user could put a lock of their own).
    static QString folder_of_the_user();

    // True for the first copy, which then listens for later starts. The lock
    // dies with its process, so a copy that crashed does not block the next.
    // Where the folder is not the user's own alone (another user owns it, or
    // may write in it), no copy is kept out: true, and nothing listens.
    bool claim();
    // Asks the running copy to come forward; false when none answers.
    bool ask_running_copy_to_come_forward() const;

    // Connections heard at once (a newer one ends the oldest), and how long
    // one may stay silent.
    static constexpr int kMostConnections = 8;
    static constexpr int kSilentMs = 2000;

signals:
    void come_forward_asked();

private:
    void take_connections();
    void listen();

    QString folder_;
    QLockFile lock_;
    QString socket_path_;
    // The connections, the oldest first; declared before the server, whose
    // sockets take themselves off it as they go, the last when it goes.
    std::deque<QPointer<QLocalSocket>> connections_;
    QLocalServer server_;
    QTimer watch_;  // listens again should the socket be lost
};

}  // namespace kr32demo
