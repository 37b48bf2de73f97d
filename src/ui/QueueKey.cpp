/*
 * Passes folders between program instances through the Queue subkey of the settings store. The
 * writer adds one string value per folder. The reader collects the non-empty string values and
 * deletes every value in the same update.
 */
#include "ui/QueueKey.h"

#include "app/RegFile.h"
#include "app/Settings.h"

namespace dorvane::ui {

namespace {

std::string QueueKeyPath() {
    return std::string(kSettingsKey) + "\\Queue";
}

} // namespace

void WriteQueuedFolders(const RegFile& store, long pid,
                        const std::vector<std::pair<int, std::string>>& folders) {
    // When nothing is queued, the store is not touched at all.
    if (folders.empty()) return;
    store.Update([&](RegDocument& doc) {
        RegKey& key = doc.CreateKey(QueueKeyPath());
        for (const auto& [position, folder] : folders)
            key.Set(std::to_string(pid) + "_" + std::to_string(position), RegValue::String(folder));
    });
}

std::vector<std::string> TakeQueuedFolders(const RegFile& store) {
    std::vector<std::string> taken;
    store.Update([&](RegDocument& doc) {
        RegKey& key = doc.CreateKey(QueueKeyPath());
        std::vector<std::string> names;
        for (const RegNamedValue& v : key.Values()) {
            names.push_back(v.name);
            if (v.value.type == kRegSz && !v.value.text.empty()) taken.push_back(v.value.text);
        }
        // Names are collected first so that no value is removed while Values() is being iterated.
        for (const std::string& n : names)
            key.Remove(n);
    });
    return taken;
}

} // namespace dorvane::ui
