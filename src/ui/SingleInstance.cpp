/*
 * Lets a second launch hand its image paths to an already running instance over a per-user local
 * socket. Listen starts the server. HandToRunning is the client: it writes the header, one
 * percent-encoded line per path and END, then waits for the peer to hang up. On the server, each
 * connection fills its own buffer; when that buffer ends with the END line or the peer
 * disconnects, the message is parsed once, and the paths are emitted through HandedOver on a later
 * turn of the event loop.
 */
#include "ui/SingleInstance.h"

#include <QLocalSocket>
#include <QPointer>
#include <unistd.h>

namespace dorvane::ui {

namespace {

// "DVN_QUEUE_ADD", one "i <percent-encoded path>" line per image, "END".
const QByteArray kQueueAdd = QByteArrayLiteral("DVN_QUEUE_ADD");
const QByteArray kImage = QByteArrayLiteral("i ");
const QByteArray kEnd = QByteArrayLiteral("END");
// A hand-over is a few paths; anything longer is not ours.
constexpr qsizetype kMaxMessage = 1 << 20;

// Lines without the image prefix, the header and END among them, are skipped; the rest are
// percent-decoded and read as UTF-8.
QStringList ImagesOf(const QByteArray& message) {
    QStringList images;
    for (const QByteArray& line : message.split('\n'))
        if (line.startsWith(kImage))
            images << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kImage.size())));
    return images;
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            // finish can be reached from readyRead, when END arrives, and again from disconnected,
            // so this flag makes each message handled once.
            auto done = std::make_shared<bool>(false);
            const auto finish = [this, peer, buffer, done] {
                if (*done) return;
                *done = true;
                buffer->append(peer->readAll());
                if (buffer->startsWith(kQueueAdd)) {
                    const QStringList images = ImagesOf(*buffer);
                    // Queued: the window may open a dialog, and this socket must not be
                    // deleted under a nested event loop.
                    QMetaObject::invokeMethod(
                        this, [this, images] { emit HandedOver(images); }, Qt::QueuedConnection);
                }
                peer->disconnectFromServer();
            };
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::disconnected, this, finish);
            connect(peer, &QLocalSocket::readyRead, this, [peer, buffer, finish] {
                buffer->append(peer->readAll());
                // Past the limit the buffer is emptied and the socket aborted, so a later finish
                // finds no header and emits nothing.
                if (buffer->size() > kMaxMessage) {
                    buffer->clear();
                    peer->abort();
                    return;
                }
                if (buffer->endsWith("\n" + kEnd + "\n")) finish();
            });
        }
    });
}

QString SingleInstance::DefaultName() {
    return QStringLiteral("dorvane-%1").arg(::getuid());
}

bool SingleInstance::HandToRunning(const QStringList& images, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message = kQueueAdd + '\n';
    for (const QString& image : images)
        message += kImage + image.toUtf8().toPercentEncoding() + '\n';
    message += kEnd + '\n';
    socket.write(message);
    socket.waitForBytesWritten(timeoutMs);
    // Waits for the running instance to drop the connection, which it does once it has read END.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::Listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // A failed listen can mean a leftover socket of the same name; it is removed and listening is
    // tried once more.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

} // namespace dorvane::ui
