#include "single_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace kr32demo {

namespace {

// The one message a later start sends.
constexpr char kComeForward[] = "come forward\n";
constexpr int kWatchMs = 5000;

// Whether `folder` is a folder (not a link) of this user's alone, made
// (0700) where it is missing and closed to others where it is open.
bool private_folder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
    ::mkdir(name.constData(), 0700);
    struct stat s;
    if (::lstat(name.constData(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != ::geteuid()) return false;
    return (s.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

}  // namespace

QString SingleCopy::folder_of_the_user() {
    // Qt's runtime folder is XDG_RUNTIME_DIR, checked to be the user's;
    // without one it may come back empty (su, sudo, cron, containers).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/kr32demo");
}

SingleCopy::SingleCopy(const QString& folder)
    : folder_(folder),
      lock_(folder + QStringLiteral("/kr32demo.lock")),
      socket_path_(folder + QStringLiteral("/kr32demo.socket")) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleCopy::take_connections);
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (!server_.isListening() || !QFileInfo::exists(socket_path_)) listen();
    });
}

bool SingleCopy::claim() {
    if (!private_folder(folder_)) return true;
    if (!lock_.tryLock(0)) return false;
    listen();
    watch_.start(kWatchMs);
    return true;
}

void SingleCopy::listen() {
    // A socket left by a copy that crashed is ours to replace: we hold the lock.
    server_.close();
    QLocalServer::removeServer(socket_path_);
    // Without the socket this copy still runs; later starts then only end.
    server_.listen(socket_path_);
}

void SingleCopy::take_connections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // A few at a time, each for a moment, the newest first: a client
        // that holds many open cannot use up the program's descriptors (and
        // so close its socket), nor keep a later start from being heard.
        while (connections_.size() >= size_t(kMostConnections)) {
            if (connections_.front()) connections_.front()->abort();
            connections_.pop_front();
        }
        connections_.emplace_back(socket);
        connect(socket, &QObject::destroyed, this, [this] {
            connections_.erase(std::remove(connections_.begin(), connections_.end(), nullptr), connections_.end());
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilentMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Nothing but the one short line is taken.
                if (socket->bytesAvailable() > qint64(sizeof(kComeForward))) socket->abort();
                return;
            }
            if (socket->readLine(sizeof(kComeForward)) == kComeForward) emit come_forward_asked();
            socket->disconnectFromServer();
        });
    }
}

bool SingleCopy::ask_running_copy_to_come_forward() const {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kComeForward);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace kr32demo
