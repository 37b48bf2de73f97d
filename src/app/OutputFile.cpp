#include "app/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "app/SafeName.h"
#include "app/SourceGuard.h"
#include "volume/Device.h"

namespace dorvane {

namespace fs = std::filesystem;

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
}

int UniqueFd::Release() {
    return std::exchange(fd_, -1);
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool IsBelow(std::string_view folder, std::string_view path) {
    const fs::path base = fs::path(folder).lexically_normal();
    const fs::path rel = fs::path(path).lexically_normal().lexically_relative(base);
    if (rel.empty() || rel == ".") return false;
    return *rel.begin() != "..";
}

namespace {

// Renames from to to inside folder, never replacing to; 0 or the errno. FUSE file systems
// (ntfs-3g) and some network shares refuse RENAME_NOREPLACE: a hard link does the same
// there, and where links are refused too (FAT), the name is looked up first. Only this
// run writes below the target, so nothing can take the name in between.
int MoveNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st {};
    if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

} // namespace

OutputFiles::OutputFiles(std::string target) : target_(std::move(target)) {
    while (target_.size() > 1 && target_.back() == '/')
        target_.pop_back();
}

bool OutputFiles::OpenTarget(UniqueFd& dir, std::string& error) const {
    // Opened for every file, so a target removed during a run is made again.
    std::error_code ec;
    fs::create_directories(target_, ec);
    // The target itself may be a link the user chose; only what lies below is guarded.
    dir.Reset(::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        error = FormatOsError(target_, ec ? ec.value() : errno);
        return false;
    }
    return true;
}

bool OutputFiles::EnterFolder(UniqueFd& dir, const std::string& component, const std::string& shownPath,
                              std::string& error) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir.Get(), component.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(dir.Get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
            error = FormatOsError(shownPath, errno);
            return false;
        }
        fd = ::openat(dir.Get(), component.c_str(), kFlags);
    }
    if (fd < 0) {
        // ELOOP: a link sits where a folder should be; it is never followed.
        error = FormatOsError(shownPath, errno);
        return false;
    }
    dir.Reset(fd);
    return true;
}

bool OutputFiles::Create(const std::vector<std::string>& folders, const std::string& name, CreatedFile& out,
                         std::string& error) {
    UniqueFd dir;
    if (!OpenTarget(dir, error)) return false;
    std::string shown = target_ == "/" ? std::string() : target_;
    for (const std::string& component : folders) {
        shown.append("/").append(component);
        if (!EnterFolder(dir, component, shown, error)) return false;
    }
    if (guard_) {
        // Whatever path led here, this is the file system the file would land on.
        if (const auto touch = guard_->TouchesFd(dir.Get())) {
            error = fmt::format("{} {}", shown.empty() ? "/" : shown, touch->Text());
            return false;
        }
    }
    const std::size_t folderLength = shown.size();
    shown.append("/");
    out.intended = shown + name;

    // Read as well as write: the content check reads back what was written.
    constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const std::string working = PartialName(name);
    for (unsigned tries = 0;; ++tries) {
        const std::string candidate = tries == 0 ? working : NumberedName(working, tries);
        shown.resize(folderLength + 1);
        shown.append(candidate);
        if (!IsBelow(target_, shown)) {
            error = FormatOsError(shown, EACCES);
            return false;
        }
        const int fd = ::openat(dir.Get(), candidate.c_str(), kCreate, 0666);
        if (fd >= 0) {
            out.fd.Reset(fd);
            out.path = shown;
            out.name = candidate;
            out.wanted = name;
            out.folder = std::move(dir);
            return true;
        }
        if (errno != EEXIST || tries >= kMaxFreeNameTries) {
            error = FormatOsError(shown, errno);
            return false;
        }
    }
}

bool OutputFiles::Finish(CreatedFile& file, std::string& error) {
    if (!file.folder || file.name.empty() || file.wanted.empty()) {
        error = FormatOsError(file.path, EBADF);
        return false;
    }
    const std::string folder = file.path.substr(0, file.path.size() - file.name.size());
    unsigned* next = nullptr; // looked up only once the name is taken
    int last = EEXIST;
    for (unsigned tries = 0; tries <= kMaxFreeNameTries; ++tries) {
        if (tries > 0 && !next) next = &nextNumber_.try_emplace(folder + file.wanted, 1u).first->second;
        const std::string candidate = tries == 0 ? file.wanted : NumberedName(file.wanted, (*next)++);
        last = MoveNoReplace(file.folder.Get(), file.name, candidate);
        if (last == 0) {
            file.name = candidate;
            file.path = folder + candidate;
            return true;
        }
        if (last != EEXIST) break;
    }
    error = FormatOsError(file.path, last);
    return false;
}

void OutputFiles::Discard(CreatedFile& file) {
    if (file.folder && !file.name.empty()) ::unlinkat(file.folder.Get(), file.name.c_str(), 0);
    file.path.clear();
    file.name.clear();
}

} // namespace dorvane
