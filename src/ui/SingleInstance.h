#pragma once
// One running program per user: the first start listens on a local socket named for
// the user; a later start finds it, hands its queued folders over through the "Queue"
// key and ends.

#include <QLocalServer>
#include <QObject>

namespace dorvane::ui {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // The socket name of the current user.
    static QString DefaultName();

    // True when another instance answered: it takes the queue and comes to the front.
    bool HandToRunning(int timeoutMs = 1000) const;
    // Starts listening (replacing a socket a crashed instance left behind).
    bool Listen();

  signals:
    // A later start has written to the queue.
    void QueueAdded();

  private:
    QString name_;
    QLocalServer server_;
};

} // namespace dorvane::ui
