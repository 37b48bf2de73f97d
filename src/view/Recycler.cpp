#include "view/Recycler.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/ByteReader.h"
#include "base/Utf16.h"
#include "engine/Catalogue.h"
#include "engine/FileInfo.h"

namespace dorvane {

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kFirstRecord = 20;
constexpr std::size_t kAnsiRecordBytes = 280;
constexpr std::size_t kUnicodeRecordBytes = 800;
constexpr std::size_t kPathBytes = 260;
constexpr std::size_t kNumberAt = 260;
constexpr std::size_t kSizeAt = 276;
constexpr std::size_t kUnicodePathAt = 280;
constexpr std::size_t kMaxNumberDigits = 30;

// ANSI paths were written in the system's code page; Windows-1252 is by far the most
// common, so that is how we read them (bytes it leaves undefined become "?").
class Cp1252 {
  public:
    Cp1252() {
        iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
        for (unsigned b = 0; b < 256; ++b) {
            std::string& s = table_[b];
            if (b < 0x80) {
                s.assign(1, static_cast<char>(b));
                continue;
            }
            char in = static_cast<char>(b);
            char out[8] = {};
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char* ip = &in;
                char* op = out;
                std::size_t il = 1, ol = sizeof out;
                if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1))
                    s.assign(out, sizeof out - ol);
                ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            if (s.empty()) s.push_back('?');
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    }
    void Append(std::uint8_t b, std::string& out) const { out += table_[b]; }

  private:
    std::array<std::string, 256> table_;
};

const Cp1252& AnsiTable() {
    static const Cp1252 table; // built once, read-only afterwards
    return table;
}

std::string AnsiPath(const ByteReader& rec) {
    std::string out;
    const Cp1252& t = AnsiTable();
    for (std::size_t i = 0; i < kPathBytes; ++i) {
        const std::uint8_t b = rec.u8(i);
        if (b == 0) break;
        t.Append(b, out);
    }
    return out;
}

std::string UnicodePath(const ByteReader& rec) {
    std::array<char16_t, kPathBytes> units{};
    std::size_t n = 0;
    while (n < units.size()) {
        const char16_t u = static_cast<char16_t>(rec.u16(kUnicodePathAt + 2 * n));
        if (u == 0) break;
        units[n++] = u;
    }
    std::string out;
    AppendUtf16(units.data(), n, out);
    return out;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool TRecycler::Load(std::span<const std::uint8_t> file) {
    lines_.clear();
    const ByteReader r(file);
    if (!r.has(0, kHeaderBytes)) return false;
    // 0 and 4: Windows 95 to ME; 5: 2000 and XP.
    const std::uint32_t version = r.u32(0);
    if (version != 0 && version != 4 && version != 5) return false;
    const std::uint32_t recordBytes = r.u32(12);
    const bool ansi = recordBytes == kAnsiRecordBytes;
    // Records of any other size are read in the Unicode layout, which must fit in them.
    if (!ansi && recordBytes < kUnicodeRecordBytes) return false;
    std::vector<std::string> lines;
    for (std::uint64_t pos = kFirstRecord; pos < r.size(); pos += recordBytes) {
        if (!r.has(pos, recordBytes)) return false; // a cut record: the file is unreadable
        const ByteReader rec = r.sub(pos, recordBytes);
        std::string line = std::to_string(rec.u32(kNumberAt));
        line += '=';
        line += std::to_string(rec.u32(kSizeAt));
        line += ',';
        line += ansi ? AnsiPath(rec) : UnicodePath(rec);
        lines.push_back(std::move(line));
    }
    lines_ = std::move(lines);
    return true;
}

std::string_view TRecycler::Find(std::string_view number) const {
    for (const std::string& line : lines_) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || std::string_view(line).substr(0, eq) != number) continue;
        const std::size_t comma = line.find(',', eq);
        return comma == std::string::npos ? std::string_view{} : std::string_view(line).substr(comma + 1);
    }
    return {};
}

bool ApplyOriginalPath(FileInfo& file, Catalogue& catalogue, std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos || slash + 1 >= path.size()) return false;
    std::string onDisk = file.FolderText();
    onDisk += file.Name;
    file.DiskPath = std::make_shared<const std::string>(std::move(onDisk));
    file.Name = std::string(path.substr(slash + 1));
    file.Folder = catalogue.InternFolder(path.substr(0, slash + 1));
    return true;
}

RecycleBinKind RecycleBinNames::BinKind(std::string_view folder) {
    const std::size_t colon = folder.find(':');
    if (colon == std::string_view::npos || colon + 2 > folder.size()) return RecycleBinKind::None;
    const std::string_view rest = folder.substr(colon + 2);
    const std::size_t end = rest.find('\\');
    if (end == std::string_view::npos) return RecycleBinKind::None;
    std::string first(rest.substr(0, end));
    std::transform(first.begin(), first.end(), first.begin(), AsciiUpper);
    if (first == "RECYCLER" || first == "RECYCLED") return RecycleBinKind::Info2;
    // The items sit in the user's folder below the bin; "_" is a FAT entry's deletion mark.
    const std::string_view below = rest.substr(end + 1);
    if (first.size() == 12 && (first[0] == '$' || first[0] == '_') && first.substr(1) == "RECYCLE.BIN" &&
        below.size() > 1 && below.find('\\') == below.size() - 1)
        return RecycleBinKind::Vista;
    return RecycleBinKind::None;
}

void RecycleBinNames::Reset() {
    cachedFolder_.clear();
    recycler_.reset();
    bytes_.clear();
}

bool RecycleBinNames::RestoreName(FileInfo& file, Catalogue& catalogue, const IndexLoader& load) {
    const std::string& folder = file.FolderText();
    if (!recycler_ || folder != cachedFolder_) {
        if (!recycler_) recycler_ = std::make_unique<TRecycler>();
        cachedFolder_ = folder;
        recycler_->Clear();
        ++loads_;
        bytes_.clear();
        if (load && load(bytes_)) recycler_->Load(bytes_);
    }
    std::string name = file.Name;
    std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
    if (!name.empty() && name[0] == '_') name[0] = 'd';
    if (name.empty() || name[0] != 'd') return false;

    std::size_t end = 2;
    while (end < name.size() && end - 2 < kMaxNumberDigits && name[end] >= '0' && name[end] <= '9')
        ++end;
    if (end <= 2) return false;
    // DcN is the file of record N.
    std::uint32_t number = 0;
    const auto [ptr, ec] = std::from_chars(name.data() + 2, name.data() + end, number);
    if (ec != std::errc() || ptr != name.data() + end) return false;
    return ApplyOriginalPath(file, catalogue, recycler_->Find(std::to_string(number)));
}

} // namespace dorvane
