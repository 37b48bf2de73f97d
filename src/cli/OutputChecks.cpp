/*
 * Checks where recovered files and a report may go before anything is written there.
 * CheckTargetFolder refuses an --out that the guard says touches the source. It also refuses one
 * whose nearest existing folder cannot take new files. CreateReportFile makes a new report file
 * exclusively, then asks the guard again about the opened descriptor. On refusal both print the
 * reason and return false or an empty stream.
 */
#include "cli/OutputChecks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/SourceGuard.h"
#include "cli/Commands.h"

namespace dorvane::cli {

namespace {

namespace fs = std::filesystem;

// Bounds the walk up, so it ends even if parent_path stopped shrinking.
constexpr int kMaxParentSteps = 4096;

// The nearest folder of path that exists (path itself when it does), with its stat.
fs::path NearestExisting(const std::string& path, struct ::stat& st) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    for (int step = 0; step < kMaxParentSteps; ++step) {
        if (::stat(p.c_str(), &st) == 0) return p;
        // Any error but ENOENT (EACCES, ENOTDIR) ends the walk, as does reaching the root. errno
        // is left as it was for the caller's message. E.g. /mnt/x/new/sub with only /mnt/x present
        // returns /mnt/x.
        if (errno != ENOENT || !p.has_relative_path()) break;
        p = p.parent_path();
    }
    return {};
}

// Why new files cannot be made in folder, or "".
std::string NotWritable(const fs::path& folder, const struct ::stat& st) {
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    // New entries need both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    struct statvfs vfs {};
    // A read-only mount is reported as EROFS even where access() allowed writing.
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return std::strerror(EROFS);
    return {};
}

} // namespace

bool CheckTargetFolder(const std::string& out, const SourceGuard& guard) {
    // Checked on the path as given, before anything about it is looked up on disk.
    if (const auto touch = guard.Touches(out)) {
        PrintError(fmt::format("--out {} {}: files are never recovered into what they are recovered from",
                               out, touch->Text()));
        return false;
    }
    struct ::stat st {};
    const fs::path existing = NearestExisting(out, st);
    if (existing.empty()) {
        // errno is still the one from the stat that ended the walk.
        PrintError(fmt::format("--out {}: {}", out, std::strerror(errno)));
        return false;
    }
    if (const std::string why = NotWritable(existing, st); !why.empty()) {
        // Told of the folder that stops it: the target itself, or the parent it would be made in.
        std::error_code ec;
        // Equal only when the target folder itself exists.
        if (existing == fs::absolute(out, ec))
            PrintError(fmt::format("--out {}: {}", out, why));
        else
            PrintError(fmt::format("--out {}: cannot be made in {}: {}", out, existing.string(), why));
        return false;
    }
    return true;
}

OutputStream CreateReportFile(const std::string& path, const SourceGuard& guard) {
    const auto refuse = [&](const std::string& why) {
        PrintError(fmt::format("--report {}: {}", path, why));
        return OutputStream();
    };
    if (const auto touch = guard.Touches(path))
        return refuse(touch->Text() + ": a report never goes into what is being read");
    struct ::stat st {};
    // lstat, so a symbolic link at path counts as an existing file and is not followed.
    if (::lstat(path.c_str(), &st) == 0)
        return refuse("exists; a report never replaces a file, name a new one");
    // O_EXCL and O_NOFOLLOW keep the refusal even if a file or link appears between lstat and
    // open; EEXIST gets the same message.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return refuse(errno == EEXIST ? "exists; a report never replaces a file, name a new one"
                                      : std::strerror(errno));
    // Made now: the file system it landed on is the one that counts, whatever the path said.
    if (const auto touch = guard.TouchesFd(fd)) {
        ::close(fd);
        ::unlink(path.c_str());
        // The file just made is removed before refusing, so nothing is left on the source.
        return refuse(touch->Text() + ": a report never goes into what is being read");
    }
    OutputStream out(::fdopen(fd, "wb"));
    if (!out) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(fd);
        return refuse(std::strerror(error));
    }
    return out;
}

} // namespace dorvane::cli
