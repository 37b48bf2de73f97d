#include "ui/SingleInstance.h"

#include <QLocalSocket>
#include <unistd.h>

namespace dorvane::ui {

namespace {
const QByteArray kQueueAdd = QByteArrayLiteral("DVN_QUEUE_ADD\n");
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().contains("DVN_QUEUE_ADD")) emit QueueAdded();
                peer->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::DefaultName() {
    return QStringLiteral("dorvane-%1").arg(::getuid());
}

bool SingleInstance::HandToRunning(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kQueueAdd);
    socket.waitForBytesWritten(timeoutMs);
    socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::Listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

} // namespace dorvane::ui
