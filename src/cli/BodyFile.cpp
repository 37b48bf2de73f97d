#include "cli/BodyFile.h"

#include <fmt/format.h>

#include "base/Utf8.h"
#include "engine/DateText.h"
#include "engine/FileInfo.h"

namespace dorvane::cli {

namespace {

// "C:\Docs\a.txt" as fls -m "C:/" names it, "C:/Docs/a.txt". A "|" would start a new
// field, so it is shown as "^", as TSK shows bytes it cannot print.
std::string BodyName(const FileInfo& f) {
    std::string name = PrintableUtf8(f.FolderText() + f.Name);
    for (char& c : name) {
        if (c == '\\') c = '/';
        if (c == '|') c = '^';
    }
    if (!f.Exists) name += " (deleted)";
    return name;
}

} // namespace

std::string BodyFileLine(const FileInfo& f, long utcOffsetSeconds) {
    // Found records carry no owner or permissions: a regular file readable by all, as fls
    // shows FAT files. Only the last-write and creation times are kept.
    // A carved file has no record of its own: its id is the detector's, not an address.
    const std::int64_t inode = f.Source == kSourceCarved ? 0 : f.RecordId;
    return fmt::format("0|{}|{}|r/rrwxrwxrwx|0|0|{}|0|{}|0|{}\n", BodyName(f), inode, f.Size < 0 ? 0 : f.Size,
                       UnixTime(f.Modified, utcOffsetSeconds), UnixTime(f.Created, utcOffsetSeconds));
}

} // namespace dorvane::cli
