/*
 * Builds a fingerprint of a device or image by opening it, recording its length and hashing four
 * sampled regions with SHA-256. Each region's offset is fed into the hash before its bytes.
 * SameSource reads a fresh fingerprint and compares it with the saved one, size first, so the
 * message can say which of the two changed.
 */
#include "saved/SourceIdentity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "base/Sha256.h"
#include "volume/ImageSource.h"

namespace dorvane {

namespace {

// Head sampled whole; also the size of the read buffer, since no other block is larger.
constexpr std::int64_t kHeadBytes = 64 << 10;
constexpr std::int64_t kBlockBytes = 4096;

} // namespace

std::optional<SourceIdentity> ReadSourceIdentity(const std::string& path, std::string& error) {
    const OpenedSource opened = OpenImageSource(path, 0, 0);
    if (!opened.Source) {
        // A reason from the opener wins over the errno text.
        error = opened.Reason.empty() ? std::strerror(opened.Error) : opened.Reason;
        return std::nullopt;
    }
    ByteSource& src = *opened.Source;
    SourceIdentity id;
    id.Path = path;
    id.Size = src.Length();
    // The head, then blocks at 1 MiB, the middle and the end: a different image or a
    // rewritten one differs in one of them, and reading them costs milliseconds.
    const std::int64_t size = id.Size;
    // Both offsets round down to a 4096 multiple; for a 10,000,000-byte image the middle block
    // starts at 4,997,120 and the last at 9,994,240, which leaves the final 1,664 bytes unsampled.
    const std::int64_t middle = size / 2 / kBlockBytes * kBlockBytes;
    // For a source smaller than one block, (size-4096)/4096 truncates to 0, so the last block is
    // the head again; max guards against a negative result.
    const std::int64_t last = std::max<std::int64_t>(0, (size - kBlockBytes) / kBlockBytes * kBlockBytes);
    const std::array<std::pair<std::int64_t, std::int64_t>, 4> blocks{
        {{0, kHeadBytes}, {1 << 20, kBlockBytes}, {middle, kBlockBytes}, {last, kBlockBytes}}};
    Sha256 hash;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(kHeadBytes));
    for (const auto& [at, count] : blocks) {
        // Blocks at or past the end are skipped (for example the 1 MiB block of a small image),
        // and a block that reaches past the end is cut to size; an empty source hashes no bytes at
        // all.
        if (at >= size) continue;
        const std::int64_t want = std::min(count, size - at);
        const SourceRead r = src.Read(buf.data(), static_cast<std::uint64_t>(want), at);
        // Any short read fails the whole identity; an error code of 0 means the source simply had
        // fewer bytes than its stated length.
        if (r.bytes != static_cast<std::uint64_t>(want)) {
            error = r.error ? std::strerror(r.error) : "read past its end";
            return std::nullopt;
        }
        const std::uint64_t where = static_cast<std::uint64_t>(at);
        // The offset's in-memory bytes go in first, so the same bytes found at another offset, or
        // a repeated block in a small image, change the digest.
        hash.Update(&where, sizeof where);
        hash.Update(buf.data(), static_cast<std::size_t>(want));
    }
    id.Hash = hash.HexDigest();
    return id;
}

bool SameSource(const SourceIdentity& saved, const std::string& path, std::string& error) {
    std::string why;
    const auto now = ReadSourceIdentity(path, why);
    if (!now) {
        error = fmt::format("{}: cannot be read ({})", path, why);
        return false;
    }
    // Size is compared before the hash so the message can give both byte counts.
    if (now->Size != saved.Size) {
        error = fmt::format("{}: its size changed from {} to {} bytes since the scan", path, saved.Size,
                            now->Size);
        return false;
    }
    if (now->Hash != saved.Hash) {
        error = fmt::format("{}: its boot sectors or data changed since the scan", path);
        return false;
    }
    return true;
}

} // namespace dorvane
