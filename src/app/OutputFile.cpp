#include "app/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "app/SafeName.h"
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
    const std::size_t folderLength = shown.size();
    shown.append("/");

    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    unsigned* next = nullptr; // looked up only once a name is taken
    std::string candidate = name;
    for (unsigned tries = 0;; ++tries) {
        if (tries > 0) {
            if (!next)
                next = &nextNumber_.try_emplace(shown.substr(0, folderLength + 1) + name, 1u).first->second;
            candidate = NumberedName(name, (*next)++);
        }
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
            out.folder = std::move(dir);
            return true;
        }
        if (errno != EEXIST || tries >= kMaxFreeNameTries) {
            error = FormatOsError(shown, errno);
            return false;
        }
    }
}

bool OutputFiles::MarkPartial(CreatedFile& file, std::string& error) {
    return AddSuffix(file, ".partial", error);
}

bool OutputFiles::AddSuffix(CreatedFile& file, std::string_view suffix, std::string& error) {
    if (!file.folder || file.name.empty()) {
        error = FormatOsError(file.path, EBADF);
        return false;
    }
    const std::string folder = file.path.substr(0, file.path.size() - file.name.size());
    const std::string base = file.name + std::string(suffix);
    for (unsigned n = 0; n <= kMaxFreeNameTries; ++n) {
        const std::string candidate = n == 0 ? base : NumberedName(base, n);
        if (::renameat2(file.folder.Get(), file.name.c_str(), file.folder.Get(), candidate.c_str(),
                        RENAME_NOREPLACE) == 0) {
            file.name = candidate;
            file.path = folder + candidate;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = FormatOsError(file.path, errno);
    return false;
}

} // namespace dorvane
