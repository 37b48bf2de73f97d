#pragma once
// The rules of the target-folder box when it loses the focus: a folder that does not
// exist is offered for creation, and the folder the box ends with becomes `path`.

#include <functional>
#include <string>

namespace dorvane {

class RecoveryPrompts;
class Texts;
struct TProgramSettings;

struct TargetFolderHooks {
    std::function<void(TProgramSettings&)> reload;     // re-read the settings store
    std::function<void(const TProgramSettings&)> save; // save the whole group
};

// typed: the box's text; lastPicked: the folder last chosen with the box's folder
// dialog (empty if none). Returns the text the box shows afterwards.
std::string TargetFolderLostFocus(const std::string& typed, const std::string& lastPicked,
                                  TProgramSettings& settings, const Texts& texts, RecoveryPrompts& prompts,
                                  const TargetFolderHooks& hooks);

} // namespace dorvane
