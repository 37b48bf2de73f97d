#include "fat/FatDirEntry.h"

#include <algorithm>

#include "base/CodePage.h"

namespace dorvane {

namespace {

// Cut at the first zero byte, then trimmed of everything up to the blank, both ends.
std::string_view TrimField(const std::uint8_t* p, std::size_t n) {
    std::size_t end = 0;
    while (end < n && p[end] != 0)
        ++end;
    std::size_t begin = 0;
    while (begin < end && p[begin] <= 0x20)
        ++begin;
    while (end > begin && p[end - 1] <= 0x20)
        --end;
    return {reinterpret_cast<const char*>(p) + begin, end - begin};
}

// Short names that differ from their long name only by being lower case have no long
// entry; flags in byte 12 tell the case (NT systems and Linux show it that way).
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExt = 0x10;

void AppendField(std::string_view field, bool lower, const CodePage& page, std::string& out,
                 std::size_t from = 0) {
    for (std::size_t i = from; i < field.size(); ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(field[i]);
        if (lower && b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b - 'A' + 'a');
        page.Append(b, out);
    }
}

} // namespace

std::string_view ShortBase(const FatDirEntry& e) {
    return TrimField(e.bytes.data(), 8);
}

std::size_t BuildShortName(const FatDirEntry& e, std::string& out, const CodePage& page) {
    out.clear();
    std::uint8_t raw[8];
    std::copy(e.bytes.begin(), e.bytes.begin() + 8, raw);
    // 0x05 stands for a real 0xE5 first character; it must survive the trimming.
    if (raw[0] == 0x05) raw[0] = kFatDeletedMark;
    const std::string_view base = TrimField(raw, 8);
    const std::string_view ext = TrimField(e.bytes.data() + 8, 3);
    const std::uint8_t cases = e.bytes[12];
    // The mark reads the same in every page, so that the deleted-name rules find it.
    const bool marked = !base.empty() && static_cast<std::uint8_t>(base[0]) == kFatDeletedMark;
    if (marked) out.append(kDeletedMarkUtf8);
    AppendField(base, cases & kLowerBase, page, out, marked ? 1 : 0);
    if (ext.empty()) return base.size();
    out.push_back('.');
    AppendField(ext, cases & kLowerExt, page, out);
    return base.size() + 1 + ext.size();
}

void ReplaceDeletedMark(std::string& name, std::size_t chars, std::size_t minChars) {
    if (chars >= minChars && name.starts_with(kDeletedMarkUtf8))
        name.replace(0, kDeletedMarkUtf8.size(), "_");
}

void StripTrailingQuestionMarks(std::string& name) {
    while (!name.empty() && name.back() == '?')
        name.pop_back();
}

bool AcceptableName(std::string_view name) {
    if (name.empty()) return false;
    // "/" is no sign of a damaged entry: systems that write FAT let it through, and such
    // files are listed (The Sleuth Kit lists them too) and recovered under a safe name.
    if (name.find_first_of("\\:*\"<>|") != std::string_view::npos) return false;
    return name.front() != '\x14' && name.back() != '\x14';
}

bool AcceptableAttributes(std::uint8_t a) {
    if (a & 0xC0) return false;
    return !(a & kAttrVolume) || a == kAttrLongName;
}

double DosDateTime(std::uint16_t date, std::uint16_t time) {
    if (date == 0) return 0;
    const int day = date & 0x1F;
    const int month = (date >> 5) & 0x0F;
    const int year = (date >> 9) + 1980;
    if (day == 0 || month == 0 || month > 12 || year > 2050) return 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return 0;
    int seconds = (time & 0x1F) * 2;
    int minutes = (time >> 5) & 0x3F;
    int hours = time >> 11;
    if (seconds > 59 || minutes > 59 || hours > 23) seconds = minutes = hours = 0;
    // Days from the civil date (proleptic Gregorian), counted from 1899-12-30.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
    const double days = static_cast<double>(days1970 + 25569);
    return days + (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

} // namespace dorvane
