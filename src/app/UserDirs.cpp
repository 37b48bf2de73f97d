/*
 * Finds the per-user configuration and documents folders. FromProcess reads HOME, falling back to
 * the user database, and XDG_CONFIG_HOME. ConfigFolder picks the config root from these.
 * DocumentsFolder reads user-dirs.dirs there, parsing each line with DocumentsEntry, and falls
 * back to HOME/Documents.
 */
#include "app/UserDirs.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

std::string HomeFromUserDatabase() {
    // sysconf returns -1 when no limit is known, so a 16384-byte buffer is used instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error, no matching entry or no home field all give an empty string, which the
    // callers treat as no home folder known.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

// The value of one line `XDG_DOCUMENTS_DIR="$HOME/..."`; the file is shell syntax, so
// a backslash quotes the next character.
std::optional<fs::path> DocumentsEntry(std::string_view line, const std::string& home) {
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) return std::nullopt;
    line.remove_prefix(kKey.size());
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            closed = true;
            break;
        }
        // A backslash at the very end has nothing to quote, so it is kept as a literal character.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value.push_back(line[i]);
    }
    if (!closed) return std::nullopt;
    constexpr std::string_view kHome = "$HOME";
    // $HOME is expanded only as a whole path component: "$HOME/Docs" with home "/home/u" becomes
    // "/home/u/Docs", while "$HOMEX" is left alone and then rejected for not starting with '/'.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        if (home.empty()) return std::nullopt;
        value = home + value.substr(kHome.size());
    }
    // Only absolute paths are accepted; trailing slashes are trimmed, but a lone "/" stays.
    if (value.empty() || value.front() != '/') return std::nullopt;
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return fs::path(value);
}

} // namespace

UserEnvironment UserEnvironment::FromProcess() {
    UserEnvironment env;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        env.home = home;
    } else {
        env.home = HomeFromUserDatabase();
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr) env.xdgConfigHome = config;
    return env;
}

fs::path ConfigFolder(const UserEnvironment& env) {
    // A relative XDG_CONFIG_HOME is ignored, as is an empty one.
    if (!env.xdgConfigHome.empty() && env.xdgConfigHome.front() == '/') return env.xdgConfigHome;
    if (env.home.empty()) return {};
    return fs::path(env.home) / ".config";
}

fs::path DocumentsFolder(const UserEnvironment& env) {
    const fs::path config = ConfigFolder(env);
    if (!config.empty()) {
        std::ifstream in(config / "user-dirs.dirs");
        std::optional<fs::path> found;
        // The last assignment wins, as when the shell sources the file.
        for (std::string line; std::getline(in, line);)
            if (auto entry = DocumentsEntry(line, env.home)) found = std::move(entry);
        if (found) return *found;
    }
    if (env.home.empty()) return {};
    return fs::path(env.home) / "Documents";
}

} // namespace dorvane
