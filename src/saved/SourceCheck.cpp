/*
 * Checks, before found files of a saved scan are read, that every recorded source still has its
 * saved size and sampled hash. Each saved identity is matched first against the identities read
 * from the user-given movedTo paths and then against its own saved path. Any unreadable given
 * path, unmatched saved source or unused given path adds a problem. Only when there are no
 * problems are drive paths in both the drive list and the catalogue rewritten to the paths found.
 */
#include "saved/SourceCheck.h"

#include <map>
#include <optional>

#include <fmt/format.h>

#include "engine/Catalogue.h"

namespace dorvane {

SourceCheckResult CheckSources(const std::vector<SourceIdentity>& saved,
                               const std::vector<std::string>& movedTo, TDriveInfoArray& drives,
                               Catalogue& catalogue) {
    SourceCheckResult r;
    std::vector<SourceIdentity> given;
    for (const std::string& path : movedTo) {
        std::string error;
        // An unreadable given path is reported but the check goes on, so all problems show at
        // once.
        if (auto id = ReadSourceIdentity(path, error))
            given.push_back(std::move(*id));
        else
            r.Problems.push_back(fmt::format("{}: cannot be read ({})", path, error));
    }
    std::vector<bool> used(given.size(), false);
    std::map<std::string, std::string> newPath;
    for (const SourceIdentity& s : saved) {
        std::optional<std::string> found;
        // First given path with equal size and hash wins; a moved path is tried before the saved
        // path is even opened.
        for (std::size_t i = 0; i < given.size() && !found; ++i)
            if (given[i].Size == s.Size && given[i].Hash == s.Hash) {
                found = given[i].Path;
                used[i] = true;
            }
        std::string error;
        // error is filled only by this fallback, and its text already starts with the path, so the
        // problem reads "source <path>: ...".
        if (!found && SameSource(s, s.Path, error)) found = s.Path;
        if (!found) {
            r.Problems.push_back(fmt::format("source {}", error));
            r.Refused.push_back(s.Path);
            continue;
        }
        newPath[s.Path] = *found;
    }
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!used[i])
            r.Problems.push_back(fmt::format("{}: is none of the sources of the saved scan", given[i].Path));
    r.Ok = r.Problems.empty();
    // On any problem nothing is repointed, so the drives keep their saved paths.
    if (!r.Ok) return r;
    const auto repoint = [&newPath](DriveInfo& d) {
        // Only a DeviceName or PhysicalPath that equals a saved source path exactly is replaced;
        // other paths stay unchanged.
        if (const auto it = newPath.find(d.DeviceName); it != newPath.end()) d.DeviceName = it->second;
        if (const auto it = newPath.find(d.PhysicalPath); it != newPath.end()) d.PhysicalPath = it->second;
    };
    for (DriveInfo& d : drives)
        repoint(d);
    // Found files read through the catalogue's drives; none is open yet, so none has an
    // identity taken from the old path.
    for (std::size_t i = 0; i < Catalogue::kDriveGone; ++i)
        if (const auto known = catalogue.Drive(i)) repoint(known->drive);
    return r;
}

} // namespace dorvane
