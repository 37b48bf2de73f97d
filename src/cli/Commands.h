#pragma once
// The sub-commands of dorvane-cli; each registers its options and returns an exit code.

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dorvane {
class Session;
}

namespace dorvane::cli {

using Runner = std::function<int()>;

// Each adds its sub-command to app and sets run to what executes it.
void AddDrivesCommand(CLI::App& app, Session& session, Runner& run);
void AddScanCommand(CLI::App& app, Session& session, Runner& run);
void AddSettingsCommand(CLI::App& app, Session& session, Runner& run);
void AddRecoverCommand(CLI::App& app, Session& session, Runner& run);
void AddPreviewCommand(CLI::App& app, Session& session, Runner& run);
void AddEraseCommand(CLI::App& app, Session& session, Runner& run);

// "FAT12/16", "FAT32", "NTFS" or "other" for a file-system kind of the drive list.
std::string FsKindName(int kind);

// Writes one clear error line to stderr.
void PrintError(const std::string& text);

} // namespace dorvane::cli
