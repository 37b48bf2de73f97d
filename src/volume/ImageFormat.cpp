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
        if (path.size() > n && path.compare(path.size() - n, n, p.first) == 0)
            return path.substr(0, path.size() - n) + p.second;
    }
    return {};
}

} // namespace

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
    const std::string next = NextPiece(path);
    std::error_code ec;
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
    return "raw";
}

} // namespace dorvane
