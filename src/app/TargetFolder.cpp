/*
 * Decides what the target-folder box holds after it loses the focus. The settings are reloaded
 * first, and a typed folder that does not exist is offered for creation. On refusal or failure the
 * box falls back to the last picked folder or the stored target, and the settings are saved only
 * when the folder changed.
 */
#include "app/TargetFolder.h"

#include <filesystem>
#include <system_error>

#include "app/Recovery.h"
#include "app/Settings.h"
#include "base/MessageIds.h"
#include "base/Texts.h"

namespace dorvane {

namespace fs = std::filesystem;

namespace {

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && FolderExists(path);
}

} // namespace

std::string TargetFolderLostFocus(const std::string& typed, const std::string& lastPicked,
                                  TProgramSettings& settings, const Texts& texts, RecoveryPrompts& prompts,
                                  const TargetFolderHooks& hooks) {
    // Reloading first makes the comparison below use the stored value rather than a stale copy.
    if (hooks.reload) hooks.reload(settings);
    std::string box = typed;
    if (!FolderExists(box)) {
        if (prompts.AskYesNo(texts.Msg(msg::CreatePathQuestion), texts.ProductName(), PromptIcon::Question)) {
            if (!CreateFolders(box)) {
                prompts.Warn(texts.Msg(msg::CreatePathFailed), texts.ProductName());
                box = settings.targetFolder;
            }
        } else {
            // Declined: the last dialog choice is used, or the stored target when nothing was
            // picked.
            box = lastPicked.empty() ? settings.targetFolder : lastPicked;
        }
        // Catches a fallback that does not exist either; the stored target is then shown as it is.
        if (!FolderExists(box)) box = settings.targetFolder;
    }
    if (box != settings.targetFolder) {
        settings.targetFolder = box;
        if (hooks.save) hooks.save(settings);
    }
    return box;
}

} // namespace dorvane
