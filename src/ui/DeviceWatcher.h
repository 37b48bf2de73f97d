#pragma once
// Storage devices coming and going. Build machines and containers often run no udev
// daemon, so the block devices are compared once a second; a device is named as in
// /sys/class/block ("sdb", "sdb1").

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <set>
#include <string>

namespace dorvane::ui {

class DeviceWatcher final : public QObject {
    Q_OBJECT
  public:
    explicit DeviceWatcher(QString sysBlock = QStringLiteral("/sys/class/block"), QObject* parent = nullptr);
    void Start(int intervalMs = 1000);
    void Stop();
    // Compares with the last look now (the timer calls it).
    void Poll();

  signals:
    void Arrived(const QStringList& names);
    void Removed(const QStringList& names);

  private:
    std::set<std::string> Look() const;

    QString sysBlock_;
    QTimer timer_;
    std::set<std::string> known_;
};

} // namespace dorvane::ui
