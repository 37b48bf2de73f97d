/*
 * Reads resources from an open file in the .res layout, using positioned reads only, so concurrent
 * const lookups share no file offset. Find walks the entries from offset 0. Each entry is an
 * 8-byte prefix with the data and header sizes, then a header whose TYPE and NAME fields are read
 * as keys, then the data; the next entry starts on a 4-byte boundary. Find returns the data of the
 * first entry whose two keys both match. Text builds on Find: it fetches a type-6 string block and
 * steps through its counted UTF-16 strings. Every size is checked against the file length, which
 * fstat gives on each lookup.
 */
#include "base/TranslationFile.h"

#include "base/Utf16.h"

#include "base/ByteReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {
namespace {

constexpr std::uint32_t kEntryPrefix = 8;    // DataSize + HeaderSize
constexpr std::uint32_t kMinHeaderSize = 12; // the two sizes and two empty names
constexpr unsigned kStringsPerBlock = 16;

// `units` UTF-16LE code units at `offset`.
std::string Utf16ToUtf8(const ByteReader& r, std::uint64_t offset, std::uint64_t units) {
    std::string out;
    AppendUtf16Le(r.sub(offset, 2 * units), out);
    return out;
}

// Reads a TYPE or NAME field at `pos` of the header as its key text ("#6" or the name);
// advances `pos`. False when the field runs past the header.
bool ReadIdKey(const ByteReader& header, std::uint64_t& pos, std::string& key) {
    std::uint16_t first = 0;
    if (!header.tryU16(pos, first)) return false;
    // Example: FFFF 0006 gives "#6" and moves pos by 4. The name "AB" (41 00 42 00 00 00) gives
    // "AB" and moves pos by 6.
    if (first == 0xFFFF) {
        std::uint16_t ordinal = 0;
        if (!header.tryU16(pos + 2, ordinal)) return false;
        key = TranslationFile::OrdinalKey(ordinal);
        pos += 4;
        return true;
    }
    // Zero-terminated UTF-16 name; the header's size bounds the search.
    std::uint64_t units = 0;
    while (true) {
        std::uint16_t u = 0;
        if (!header.tryU16(pos + 2 * units, u)) return false;
        if (u == 0) break;
        ++units;
    }
    key = Utf16ToUtf8(header, pos, units);
    pos += 2 * (units + 1);
    return true;
}

} // namespace

std::unique_ptr<TranslationFile> TranslationFile::Open(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being passed on to programs the process executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Only regular files are accepted, because Find takes st_size as the length of the resource
    // data.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TranslationFile>(new TranslationFile(fd));
}

TranslationFile::~TranslationFile() {
    ::close(fd_);
}

std::string TranslationFile::OrdinalKey(unsigned ordinal) {
    return "#" + std::to_string(ordinal);
}

bool TranslationFile::ReadAt(std::uint64_t offset, void* dest, std::size_t count) const {
    auto* out = static_cast<std::uint8_t*>(dest);
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's offset alone. A short read carries on where it stopped and
        // EINTR retries. End of file or an error gives false, for example when the file shrank
        // after fstat.
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> TranslationFile::Find(std::string_view type,
                                                               std::string_view name) const {
    struct stat st {};
    // The size is taken on each lookup, so a file that changed after Open is still bounded by its
    // current length.
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);

    std::vector<std::uint8_t> header;
    std::string typeKey;
    std::string nameKey;
    // Each entry advances by at least kMinHeaderSize, so this bound is never the limit
    // on a sound file; it only makes the termination plain.
    const std::uint64_t maxEntries = fileSize / kMinHeaderSize + 1;
    std::uint64_t offset = 0;
    // Fewer than 8 bytes left cannot hold a prefix, so the walk ends there.
    for (std::uint64_t i = 0; i < maxEntries && offset + kEntryPrefix <= fileSize; ++i) {
        std::uint8_t sizes[kEntryPrefix];
        if (!ReadAt(offset, sizes, sizeof sizes)) return std::nullopt;
        const ByteReader prefix(sizes, sizeof sizes);
        const std::uint64_t dataSize = prefix.u32(0);
        const std::uint32_t headerSize = prefix.u32(4);
        // This check runs before the resize, so a damaged size can allocate at most kMaxHeaderSize
        // bytes.
        if (headerSize < kMinHeaderSize || headerSize > kMaxHeaderSize || offset + headerSize > fileSize)
            return std::nullopt;

        header.resize(headerSize);
        // The header is read from the start of the entry, prefix included, which is why pos begins
        // at kEntryPrefix.
        if (!ReadAt(offset, header.data(), header.size())) return std::nullopt;
        const ByteReader h(header.data(), header.size());
        std::uint64_t pos = kEntryPrefix;
        // An entry with an unreadable name is only skipped; its sizes still give the next offset.
        const bool named = ReadIdKey(h, pos, typeKey) && ReadIdKey(h, pos, nameKey);
        if (named && typeKey == type && nameKey == name) {
            const std::uint64_t dataStart = offset + headerSize;
            // The header check already ensures dataStart is at most fileSize, so this subtraction
            // cannot wrap.
            if (dataSize > fileSize - dataStart) return std::nullopt; // truncated
            std::vector<std::uint8_t> data(static_cast<std::size_t>(dataSize));
            if (!ReadAt(dataStart, data.data(), data.size())) return std::nullopt;
            return data;
        }
        // The values are 64-bit, so the sum cannot overflow. Example: offset 0, header 32 and data
        // 5 give (0+32+5+3) & ~3 = 40.
        offset = (offset + headerSize + dataSize + 3) & ~std::uint64_t{3};
    }
    return std::nullopt;
}

std::string TranslationFile::Text(int number) const {
    if (number < 0 || number > 0xFFFF) return {};
    // Blocks hold sixteen strings and are numbered from 1. Example: entry 1403 is string 11 of
    // block 88.
    const auto block = static_cast<unsigned>(number) / kStringsPerBlock + 1;
    const auto position = static_cast<unsigned>(number) % kStringsPerBlock;
    const auto data = Find(OrdinalKey(6), OrdinalKey(block));
    if (!data) return {};

    const ByteReader r(data->data(), data->size());
    std::uint64_t offset = 0;
    // Each earlier string is a count followed by that many units and is skipped whole. A zero
    // count is an empty string taking 2 bytes.
    for (unsigned i = 0; i < position; ++i) {
        std::uint16_t count = 0;
        if (!r.tryU16(offset, count)) return {};
        offset += 2 + 2 * std::uint64_t{count};
    }
    std::uint16_t count = 0;
    if (!r.tryU16(offset, count) || !r.has(offset + 2, 2 * std::uint64_t{count})) return {};
    return Utf16ToUtf8(r, offset + 2, count);
}

} // namespace dorvane
