#include "app/RegFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// A settings file is a few kilobytes; anything this big is not one of ours.
constexpr off_t kMaxFileSize = 4 << 20;

// Holds an exclusive flock for its lifetime, released when the destructor closes the descriptor;
// the lock file is created with mode 0600 if absent and is never removed.
class FileLock {
  public:
    explicit FileLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // A signal interrupting the wait retries it; any other failure records errno and leaves no
        // descriptor open.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            break;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now so that the caller sees the error a close can report.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// 0, EFBIG for an oversized file, or errno.
int ReadWhole(const fs::path& path, std::string& out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    // Anything but a regular file, a directory or a device alike, is reported as EISDIR.
    if (!S_ISREG(st.st_mode)) return EISDIR;
    if (st.st_size > kMaxFileSize) return EFBIG;
    // The buffer is sized from fstat. If the file shrinks meanwhile, reading stops at end of file
    // and resize keeps only what was read; bytes added after fstat are not read.
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return 0;
}

int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes a sibling temporary file and renames it over target; 0 or errno.
int ReplaceFile(const fs::path& target, const std::string& text) {
    // The temporary file sits in the target's folder, so the rename stays within one file system
    // and swaps the name in a single step.
    std::string temp = target.string() + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return errno;
    struct stat old {};
    int err = 0;
    // An existing target's permission bits are copied; a new target keeps the 0600 that mkostemp
    // gives.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
    if (!err) err = WriteAll(fd.get(), text);
    // Syncing before the rename puts the contents on disk before the name points at them.
    if (!err && ::fsync(fd.get()) != 0) err = errno;
    if (fd.Close() != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (err) ::unlink(temp.c_str());
    return err;
}

// A symlinked settings file (kept with other dotfiles) stays a link: work on its target.
fs::path ResolveLink(const fs::path& file) {
    std::error_code ec;
    // canonical resolves every link in the chain; when it fails, the link path itself is used, and
    // a later rename then replaces the link with a plain file.
    if (!fs::is_symlink(file, ec)) return file;
    fs::path target = fs::canonical(file, ec);
    return ec ? file : target;
}

// The lock sits beside the path as given, not beside a link's target, so every user of the same
// path shares one lock file.
fs::path LockPath(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

// Reads file into doc with the lock held, putting a damaged file aside.
RegFileStatus ReadLocked(const fs::path& file, RegDocument& doc) {
    RegFileStatus status;
    // Cleared first, so every outcome but a good parse leaves doc empty.
    doc = RegDocument();
    std::string text;
    const int err = ReadWhole(file, text);
    if (err == ENOENT) {
        status.state = RegFileState::Missing;
        return status;
    }
    // An oversized file is treated like an unparsable one and moved aside; other read errors leave
    // the file where it is.
    if (err == EFBIG) {
        status.parseError = RegParseError::TooLarge;
    } else if (err != 0) {
        status.state = RegFileState::Failed;
        status.error = err;
        return status;
    } else {
        RegParseResult parsed = RegDocument::Parse(text);
        if (parsed.error == RegParseError::None) {
            doc = std::move(parsed.document);
            return status;
        }
        status.parseError = parsed.error;
        status.line = parsed.line;
    }
    fs::path bad = file;
    bad += ".bad";
    if (::rename(file.c_str(), bad.c_str()) != 0) {
        status.state = RegFileState::Failed;
        status.error = errno;
        return status;
    }
    status.state = RegFileState::Damaged;
    status.movedTo = std::move(bad);
    return status;
}

std::string DamageText(const RegFileStatus& status) {
    switch (status.parseError) {
    case RegParseError::NoHeader:
        return "not a REGEDIT4 file";
    case RegParseError::TooLarge:
        return "too large";
    case RegParseError::BadLine:
        return fmt::format("unreadable line {}", status.line);
    case RegParseError::None:
        break;
    }
    return {};
}

} // namespace

RegFile::RegFile(fs::path file) : file_(std::move(file)) {}

RegFileStatus RegFile::Read(RegDocument& doc) const {
    // Without a writable folder there is no lock file, but reading alone is still safe.
    FileLock lock(LockPath(file_));
    return ReadLocked(ResolveLink(file_), doc);
}

RegFileStatus RegFile::Update(const std::function<void(RegDocument&)>& edit) const {
    RegFileStatus status;
    std::error_code ec;
    // The folder is created first so the lock file can be; an error there or in locking returns
    // Failed before anything is read.
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    FileLock lock(LockPath(file_));
    if (ec || lock.Error() != 0) {
        status.state = RegFileState::Failed;
        status.error = ec ? ec.value() : lock.Error();
        return status;
    }
    const fs::path target = ResolveLink(file_);
    RegDocument doc;
    status = ReadLocked(target, doc);
    // Missing and Damaged both go on with an empty document; only Failed stops before edit runs.
    if (status.state == RegFileState::Failed) return status;
    // edit runs under the lock; a second RegFile on the same path called from inside it would wait
    // on that lock forever, since flock locks belong to each open file.
    edit(doc);
    if (const int err = ReplaceFile(target, doc.Serialize()); err != 0) {
        status.state = RegFileState::Failed;
        status.error = err;
        return status;
    }
    // A first write turns Missing into Ok; Damaged stays, so the caller still logs the moved file.
    if (status.state == RegFileState::Missing) status.state = RegFileState::Ok;
    return status;
}

std::string RegFile::Describe(const RegFileStatus& status) const {
    switch (status.state) {
    case RegFileState::Ok:
        return fmt::format("{}: ok", file_.string());
    case RegFileState::Missing:
        return fmt::format("{}: not found, defaults used", file_.string());
    case RegFileState::Damaged:
        return fmt::format("{}: damaged ({}), moved to {}", file_.string(), DamageText(status),
                           status.movedTo.string());
    case RegFileState::Failed:
        // Failed with a parse error means the file was damaged but could not be renamed to .bad.
        if (status.parseError != RegParseError::None)
            return fmt::format("{}: damaged ({}) and cannot be moved aside: {} ({})", file_.string(),
                               DamageText(status), std::strerror(status.error), status.error);
        return fmt::format("{}: {} ({})", file_.string(), std::strerror(status.error), status.error);
    }
    return {};
}

} // namespace dorvane
