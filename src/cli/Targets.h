#pragma once
// What scan, recover and preview are pointed at: image files, block devices, drive letters,
// one entry of a disk or image as `drives` numbers it (PATH:N), or one volume from an
// offset (PATH@SECTORS, PATH@BYTESb). A source named twice is scanned once.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "volume/DriveInfo.h"

namespace dorvane {
class Session;
}

namespace dorvane::cli {

struct ScanTarget {
    enum class Kind { Image, Device, Letter };
    Kind kind = Kind::Image;
    std::string text; // as given
    std::string path; // absolute (images) or canonical (devices)
    char letter = 0;
    int entry = 0;            // > 0: that entry of the disk or image
    std::int64_t offset = -1; // >= 0: one volume from this byte offset
    dev_t fileDevice = 0;     // what the path is, wherever it is named from
    ino_t inode = 0;
};

// One target; nullopt with the reason in error and code kBadUsage (a malformed form) or
// kUnreadable (nothing there, or no right to look).
std::optional<ScanTarget> ParseTarget(const std::string& text, std::string& error, int& code);

// SelectTargets selected what the targets that could be read name, but not all could.
inline constexpr int kSomeUnreadable = -3;

// Puts the targets' images and devices into the session's drive sources (each source once),
// enumerates the drives and selects what the targets name. wholeDisk: a whole image also
// gives its unallocated stretches. Prints what is wrong and returns kOk when every target
// gave a drive; kSomeUnreadable when some did, the others told; else kBadUsage (a
// malformed target: nothing is read) or kUnreadable.
int SelectTargets(Session& session, const std::vector<std::string>& targets, bool wholeDisk = false);

// Each drive's number on its disk or image, from 1, in list order: what PATH:N names.
std::vector<int> EntryNumbers(const TDriveInfoArray& drives);

} // namespace dorvane::cli
