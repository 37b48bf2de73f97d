/*
 * Classifies an image file by its first 32 bytes, its last sector and the names of the files
 * beside it. DetectImageFormat picks the container format for the reader, and
 * UnreadableImageReason returns a message for files that would open but read wrongly, which are
 * compressed files and later split pieces. Both open the file through Fd, which closes it at scope
 * exit, and read the head with a single pread, so a short file simply matches fewer signatures.
 */
#include "volume/ImageFormat.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

class Fd {
  public:
    // A failed open leaves fd_ negative, and callers test for that through get().
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool StartsWith(const std::array<char, 32>& head, std::size_t got, const char* sig, std::size_t n) {
    // got bounds the comparison, so bytes past what pread returned never match.
    return got >= n && std::memcmp(head.data(), sig, n) == 0;
}

// The name the piece after this one would have, or "" when the name is no first piece.
std::string NextPiece(const std::string& path) {
    struct Pattern {
        const char* first;
        const char* second;
    };
    static constexpr Pattern kPieces[] = {
        {".001", ".002"}, {".aa", ".ab"}, {"_000", "_001"}, {".000", ".001"}};
    for (const auto& p : kPieces) {
        const std::size_t n = std::strlen(p.first);
        // The name must be longer than the suffix, so a bare ".001" is no piece. Example: disk.001
        // gives disk.002.
        if (path.size() > n && path.compare(path.size() - n, n, p.first) == 0)
            return path.substr(0, path.size() - n) + p.second;
    }
    return {};
}

// The compressor whose signature head starts with; nullptr for none.
const char* Compressor(const std::array<char, 32>& head, std::size_t got) {
    struct Signature {
        const char* bytes;
        std::size_t length;
        const char* name;
    };
    static constexpr Signature kSignatures[] = {
        {"\x1F\x8B", 2, "gzip"},
        {"\xFD"
         "7zXZ\x00",
         6, "xz"},
        {"\x28\xB5\x2F\xFD", 4, "zstd"},
        {"\x04\x22\x4D\x18", 4, "lz4"},
        {"7z\xBC\xAF\x27\x1C", 6, "7z"},
        {"BZh", 3, "bzip2"},
    };
    for (const Signature& s : kSignatures)
        if (StartsWith(head, got, s.bytes, s.length)) return s.name;
    return nullptr;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The first piece of the split image whose later piece path is, or "" when path is no
// later piece with a first one beside it.
std::string FirstPieceBefore(const std::string& path) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = path.size();
    // Numbered later pieces: disk.003 has the stem "disk." and the number 3. disk.000 and then
    // disk.001 are tried, each only when its number is smaller, so disk.001 can find disk.000 but
    // never itself.
    if (n > 4 && (path[n - 4] == '.' || path[n - 4] == '_') && digit(path[n - 3]) && digit(path[n - 2]) &&
        digit(path[n - 1])) {
        const std::string stem = path.substr(0, n - 3);
        const int number = std::stoi(path.substr(n - 3));
        for (const char* first : {"000", "001"})
            if (std::stoi(first) < number && IsRegularFile(stem + first)) return stem + first;
        return {};
    }
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    // Lettered later pieces: disk.ac points to disk.aa, while a name already ending in .aa is a
    // first piece and is skipped.
    if (n > 3 && path[n - 3] == '.' && lower(path[n - 2]) && lower(path[n - 1]) &&
        path.compare(n - 2, 2, "aa") != 0) {
        const std::string first = path.substr(0, n - 2) + "aa";
        if (IsRegularFile(first)) return first;
    }
    return {};
}

} // namespace

std::string UnreadableImageReason(const std::string& path) {
    const Fd fd(path);
    struct stat st {};
    // Only an openable regular file is judged here; devices and paths that cannot be opened get no
    // reason, and opening them reports the problem.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::array<char, 32> head{};
    const ssize_t n = ::pread(fd.get(), head.data(), head.size(), 0);
    // A failed or empty read counts as zero bytes, so no signature matches.
    if (const char* name = Compressor(head, n > 0 ? static_cast<std::size_t>(n) : 0))
        return std::string("compressed image (") + name + "): unpack it first";
    if (const std::string first = FirstPieceBefore(path); !first.empty())
        return "a later piece of a split image: name its first piece, " + first;
    return {};
}

ImageFormat DetectImageFormat(const std::string& path) {
    const Fd fd(path);
    if (fd.get() < 0) return ImageFormat::Raw;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ImageFormat::Raw; // devices read as they are
    std::array<char, 32> head{};
    const ssize_t n = ::pread(fd.get(), head.data(), head.size(), 0);
    const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (StartsWith(head, got, "EVF\x09\x0d\x0a\xff\x00", 8)) return ImageFormat::Ewf;
    if (StartsWith(head, got, "KDMV", 4) || StartsWith(head, got, "COWD", 4) ||
        StartsWith(head, got, "# Disk DescriptorFile", 21))
        return ImageFormat::Vmdk;
    if (StartsWith(head, got, "conectix", 8) || StartsWith(head, got, "vhdxfile", 8)) return ImageFormat::Vhd;
    // A fixed-size VHD is raw bytes with its footer in the last sector.
    if (st.st_size >= 1024 && st.st_size % 512 == 0) {
        std::array<char, 8> foot{};
        if (::pread(fd.get(), foot.data(), foot.size(), st.st_size - 512) == 8 &&
            std::memcmp(foot.data(), "conectix", 8) == 0)
            return ImageFormat::Vhd;
    }
    // The name is checked only after every signature has failed, so a file with a signature keeps
    // its own format even when it is named disk.001.
    const std::string next = NextPiece(path);
    std::error_code ec;
    // SplitRaw needs the next piece to exist as a regular file, so a lone disk.001 stays Raw.
    if (!next.empty() && std::filesystem::is_regular_file(next, ec)) return ImageFormat::SplitRaw;
    return ImageFormat::Raw;
}

const char* ImageFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::SplitRaw:
        return "split raw";
    case ImageFormat::Ewf:
        return "E01";
    case ImageFormat::Vmdk:
        return "VMDK";
    case ImageFormat::Vhd:
        return "VHD";
    case ImageFormat::Raw:
        break;
    }
    // Raw reaches this shared return by breaking out of the switch.
    return "raw";
}

} // namespace dorvane
