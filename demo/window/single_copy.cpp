#include "single_copy.h"

#include <QLocalSocket>

namespace kr32demo {

namespace {
// The one message a later start sends.
constexpr char kComeForward[] = "come forward\n";
}  // namespace

SingleCopy::SingleCopy(const QString& runtime_folder)
    : lock_(runtime_folder + QStringLiteral("/kr32demo.lock")),
      socket_path_(runtime_folder + QStringLiteral("/kr32demo.socket")) {}

bool SingleCopy::claim() {
    if (!lock_.tryLock(0)) return false;
    // A socket left by a copy that crashed is ours to replace: we hold the lock.
    QLocalServer::removeServer(socket_path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
    });
    // Without the socket this copy still runs; later starts then only end.
    server_.listen(socket_path_);
    return true;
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
