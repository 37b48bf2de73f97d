/*
 * Polls a sysfs block directory on a timer and reports device names that appeared or vanished
 * since the last look. known_ holds that previous snapshot. It is refreshed by the constructor, by
 * Start and by each Poll, so every change is reported once.
 */
#include "ui/DeviceWatcher.h"

#include <QDir>

namespace dorvane::ui {

DeviceWatcher::DeviceWatcher(QString sysBlock, QObject* parent)
    : QObject(parent), sysBlock_(std::move(sysBlock)) {
    known_ = Look();
    connect(&timer_, &QTimer::timeout, this, &DeviceWatcher::Poll);
}

void DeviceWatcher::Start(int intervalMs) {
    // Retaking the snapshot here means devices that changed while the watcher was stopped are not
    // reported as arrivals or removals.
    known_ = Look();
    timer_.start(intervalMs);
}

void DeviceWatcher::Stop() {
    timer_.stop();
}

std::set<std::string> DeviceWatcher::Look() const {
    std::set<std::string> names;
    const QStringList entries = QDir(sysBlock_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& e : entries) {
        // Loop and RAM devices come and go with every image mount; they are no storage devices.
        if (e.startsWith(QStringLiteral("loop")) || e.startsWith(QStringLiteral("ram"))) continue;
        names.insert(e.toStdString());
    }
    return names;
}

void DeviceWatcher::Poll() {
    const std::set<std::string> now = Look();
    QStringList arrived, removed;
    for (const auto& n : now)
        if (!known_.count(n)) arrived << QString::fromStdString(n);
    for (const auto& n : known_)
        if (!now.count(n)) removed << QString::fromStdString(n);
    known_ = now;
    // Removals are emitted before arrivals. If sdb vanished and sdc appeared within one interval,
    // Removed({"sdb"}) comes first, then Arrived({"sdc"}).
    if (!removed.isEmpty()) emit Removed(removed);
    if (!arrived.isEmpty()) emit Arrived(arrived);
}

} // namespace dorvane::ui
