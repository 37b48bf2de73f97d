#pragma once
// One running program per user: the first start listens on a local socket named for
// the user; a later start finds it, hands its queued folders over through the "Queue"
// key and its images over the socket, and ends.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace dorvane::ui {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // The socket name of the current user.
    static QString DefaultName();

    // True when another instance answered: it takes the queue and the images (absolute
    // paths) and comes to the front.
    bool HandToRunning(const QStringList& images = {}, int timeoutMs = 1000) const;
    // Starts listening (replacing a socket a crashed instance left behind).
    bool Listen();

  signals:
    // A later start has written to the queue and handed these images over. Emitted from
    // the event loop, never from inside the socket's own handler: what it starts may run a
    // dialog of its own.
    void HandedOver(const QStringList& images);

  private:
    QString name_;
    QLocalServer server_;
};

} // namespace dorvane::ui
