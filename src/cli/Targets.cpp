/*
 * Turns the command-line targets into selected drives. ParseTarget stats each text and reads it as
 * an image file, a block device, a drive letter, PATH@OFFSET or PATH:N. SelectTargets parses every
 * target and records each distinct image, image volume and the need for machine devices in the
 * session's drive sources. It then enumerates the drives and marks those each target names. slot
 * ties a target to its index in the image or volume lists, by which the session's imageDisks and
 * imageVolumeDrives are read after enumeration. A malformed target stops the run; an unreadable
 * one is told and the rest go on.
 */
#include "cli/Targets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>

#include <fmt/format.h>

#include "app/Session.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "volume/ImageSource.h"

namespace dorvane::cli {

namespace {

// The block-device major number of Linux loop devices, compared with major(st_rdev) below.
constexpr unsigned kLoopMajor = 7;

// "d", "D", "d:", "D:\" name a drive letter.
bool AsLetter(const std::string& t, char& letter) {
    // At most three characters, with a letter first. For example "D:\" passes and gives 'd'; "dd"
    // fails because its second character is not ':'.
    if (t.empty() || t.size() > 3 || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
    if (t.size() >= 2 && t[1] != ':') return false;
    if (t.size() == 3 && t[2] != '\\' && t[2] != '/') return false;
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
    return true;
}

// Falls back to the path as given when it cannot be resolved, so it then compares only as written.
std::string Canonical(const std::string& p) {
    std::error_code ec;
    auto c = std::filesystem::canonical(p, ec);
    return ec ? p : c.string();
}

std::optional<std::int64_t> Digits(const std::string& s) {
    // At most 18 digits keeps the value below INT64_MAX, so stoll cannot go out of range; signs,
    // spaces and empty text are refused.
    if (s.empty() || s.size() > 18 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(s);
}

// The path part of PATH, PATH:N or PATH@OFFSET, with what it is. False with errno set
// when there is nothing at path, with errno 0 when it is neither a file nor a device.
bool StatSource(const std::string& path, ScanTarget& t) {
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) return false;
    // stat succeeded, so errno is cleared: a false return with errno 0 then means a path that
    // exists but is neither a regular file nor a block device.
    errno = 0;
    if (S_ISREG(sb.st_mode)) {
        t.kind = ScanTarget::Kind::Image;
        // Images are named by their absolute, normalised path and identified by device and inode,
        // so two paths to one file compare equal.
        t.path = std::filesystem::absolute(path).lexically_normal().string();
        t.fileDevice = sb.st_dev;
        t.inode = sb.st_ino;
        return true;
    }
    if (S_ISBLK(sb.st_mode)) {
        // A loop device is not in the machine's list (its image is); it and any device read
        // in part are read as an image would be.
        const bool whole = t.entry == 0 && t.offset < 0 && major(sb.st_rdev) != kLoopMajor;
        t.kind = whole ? ScanTarget::Kind::Device : ScanTarget::Kind::Image;
        t.path = Canonical(path);
        // A device is identified by st_rdev, the device it is, with inode 0.
        t.fileDevice = sb.st_rdev;
        t.inode = 0;
        return true;
    }
    return false;
}

// PATH@OFFSET must start a volume inside PATH: one that does not is a malformed target.
bool OffsetInside(const ScanTarget& t) {
    const OpenedSource opened = OpenImageSource(t.path, 0, 0);
    if (!opened.Source) return true; // told when the drives are listed
    const std::int64_t size = opened.Source->Length();
    // At least 512 bytes must lie from the offset on; for example, a 1048576-byte image takes
    // offsets up to 1048064.
    if (size > 0 && t.offset <= size - 512) return true;
    PrintError(
        fmt::format("\"{}\": offset {} is past the end of {} ({} bytes)", t.text, t.offset, t.path, size));
    return false;
}

} // namespace

std::optional<ScanTarget> ParseTarget(const std::string& text, std::string& error, int& code) {
    ScanTarget t;
    t.text = text;
    // kBadUsage unless the path below turns out to be missing or unreadable.
    code = kBadUsage;
    // A file whose name holds ':' or '@' is that file.
    if (StatSource(text, t)) return t;
    // Kept for when no suffix is split off and the path stated below is the whole text again.
    const int whole = errno;
    if (AsLetter(text, t.letter)) {
        t.kind = ScanTarget::Kind::Letter;
        return t;
    }
    // The last @ and the last : are used, so earlier ones stay part of the path. An @ wins over a
    // :, and one in first place is no separator.
    const std::size_t at = text.rfind('@');
    const std::size_t colon = text.rfind(':');
    std::string path;
    if (at != std::string::npos && at > 0) {
        std::string n = text.substr(at + 1);
        // A trailing b means bytes; s or no letter means 512-byte sectors. So "disk.img@2048"
        // gives offset 1048576 and "disk.img@2048b" gives 2048.
        const bool bytes = !n.empty() && (n.back() == 'b' || n.back() == 'B');
        if (bytes || (!n.empty() && (n.back() == 's' || n.back() == 'S'))) n.pop_back();
        const auto value = Digits(n);
        const std::int64_t scale = bytes ? 1 : 512;
        // Checked before multiplying, so the product cannot overflow int64.
        if (!value || *value > INT64_MAX / scale) {
            error =
                fmt::format("\"{}\": the offset after @ is a count of 512-byte sectors, or of bytes with b "
                            "after it (disk.img@2048, disk.img@1048576b)",
                            text);
            return std::nullopt;
        }
        t.offset = *value * scale;
        path = text.substr(0, at);
    } else if (colon != std::string::npos && colon > 0) {
        const auto value = Digits(text.substr(colon + 1));
        // Entries run from 1 to 100000; 0 and larger numbers are malformed.
        if (!value || *value < 1 || *value > 100000) {
            error = fmt::format(
                "\"{}\": the entry after : is a number from 1, as 'dorvane-cli drives' lists them", text);
            return std::nullopt;
        }
        t.entry = static_cast<int>(*value);
        path = text.substr(0, colon);
    }
    // No usable suffix (none, or one in first place), so the whole text is the path.
    if (path.empty()) path = text;
    if (StatSource(path, t)) return t;
    // 0 means something exists at the path but is neither a file nor a device, so the form is
    // malformed rather than unreadable.
    const int why = path == text ? whole : errno;
    if (why != 0) {
        // Nothing there, or not allowed to look: the input cannot be read.
        code = kUnreadable;
        error = fmt::format("\"{}\": {}", text, std::strerror(why));
    } else {
        error = fmt::format("\"{}\" is neither an image file, a block device nor a drive letter", text);
    }
    return std::nullopt;
}

std::vector<int> EntryNumbers(const TDriveInfoArray& drives) {
    // Numbers drives per DiskNumber in list order; for example, disk numbers 0, 0, 1, 0 give 1, 2,
    // 1, 3.
    std::map<std::uint32_t, int> counts;
    std::vector<int> numbers;
    numbers.reserve(drives.size());
    for (const auto& d : drives)
        numbers.push_back(++counts[d.DiskNumber]);
    return numbers;
}

int SelectTargets(Session& session, const std::vector<std::string>& texts, bool wholeDisk) {
    // A malformed target ends the run before anything is read; one that cannot be read is
    // told, and the others are still scanned.
    int outcome = kOk;
    std::vector<ScanTarget> targets;
    for (const auto& text : texts) {
        std::string error;
        int code = kOk;
        auto t = ParseTarget(text, error, code);
        if (!t) {
            PrintError(error);
            if (code == kBadUsage) return kBadUsage;
            outcome = kUnreadable;
            continue;
        }
        // Only @ targets are checked against the image's length, and before anything is
        // enumerated.
        if (t->offset >= 0 && !OffsetInside(*t)) return kBadUsage;
        targets.push_back(std::move(*t));
    }

    // Each image once, however often and by whatever path it is named; each image volume
    // once per offset.
    DriveSources& sources = session.driveSources;
    std::vector<std::pair<dev_t, ino_t>> imageIds;
    std::vector<std::tuple<dev_t, ino_t, std::int64_t>> volumeIds;
    std::vector<std::size_t> slot(targets.size(), 0); // index into Images or ImageVolumes
    bool wantDevices = false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ScanTarget& t = targets[i];
        if (t.kind != ScanTarget::Kind::Image) {
            wantDevices = true;
        } else if (t.offset >= 0) {
            const auto id = std::make_tuple(t.fileDevice, t.inode, t.offset);
            const auto it = std::find(volumeIds.begin(), volumeIds.end(), id);
            // it - begin() is the found index, or, for a new id, the current size, which is the
            // index it gets when pushed next.
            slot[i] = static_cast<std::size_t>(it - volumeIds.begin());
            if (it == volumeIds.end()) {
                volumeIds.push_back(id);
                sources.ImageVolumes.push_back({t.path, t.offset});
            }
        } else {
            const auto id = std::make_pair(t.fileDevice, t.inode);
            const auto it = std::find(imageIds.begin(), imageIds.end(), id);
            slot[i] = static_cast<std::size_t>(it - imageIds.begin());
            if (it == imageIds.end()) {
                imageIds.push_back(id);
                sources.Images.push_back(t.path);
            }
        }
    }
    // Any letter or whole-device target needs the machine's own drives enumerated as well.
    sources.Devices = wantDevices;
    // Each enumeration error is printed and makes the outcome kUnreadable, but selection still
    // goes on.
    for (const auto& e : session.EnumerateDrives()) {
        PrintError(e);
        outcome = kUnreadable;
    }

    TDriveInfoArray& drives = session.drives;
    const std::vector<int> entries = EntryNumbers(drives);
    // Earlier selections are cleared, so only what these targets name ends up selected.
    for (auto& d : drives)
        d.Selected = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ScanTarget& t = targets[i];
        bool any = false;
        for (std::size_t k = 0; k < drives.size(); ++k) {
            DriveInfo& d = drives[k];
            bool pick = false;
            switch (t.kind) {
            case ScanTarget::Kind::Letter:
                pick = d.Letter == t.letter;
                break;
            case ScanTarget::Kind::Device:
                // A device matches by canonical name. Its unallocated stretches match only when
                // their physical path is the device itself.
                pick = Canonical(d.DeviceName) == t.path && (!d.Unallocated() || d.PhysicalPath == t.path);
                break;
            case ScanTarget::Kind::Image:
                if (t.offset >= 0) {
                    // The session's drive index for this volume's slot must equal k, so a negative
                    // index never picks a drive.
                    pick = session.imageVolumeDrives.at(slot[i]) == static_cast<int>(k);
                } else {
                    const int disk = session.imageDisks.at(slot[i]);
                    // An image's drives share its disk number. With :N only the Nth entry is
                    // picked; otherwise every allocated entry is, and the unallocated ones too
                    // when wholeDisk.
                    pick = disk >= 0 && d.DiskNumber == static_cast<std::uint32_t>(disk) &&
                           (t.entry > 0 ? entries[k] == t.entry : wholeDisk || !d.Unallocated());
                }
                break;
            }
            if (pick) d.Selected = 1;
            any = any || pick;
        }
        // An image with a negative slot entry did not open and was told during enumeration, so it
        // gets no second message here.
        const bool opened =
            t.kind != ScanTarget::Kind::Image ||
            (t.offset >= 0 ? session.imageVolumeDrives.at(slot[i]) : session.imageDisks.at(slot[i])) >= 0;
        // A :N past the opened image's entries is a usage error and ends the run, unlike a target
        // that matched nothing.
        if (!any && opened && t.entry > 0) {
            PrintError(fmt::format("\"{}\": {} has no entry {} (see 'dorvane-cli drives --image {}')", t.text,
                                   t.path, t.entry, t.path));
            return kBadUsage;
        }
        if (!any && opened) {
            PrintError(fmt::format("\"{}\": no drive matches (see 'dorvane-cli drives')", t.text));
            outcome = kUnreadable;
        }
    }
    const bool selected =
        std::any_of(drives.begin(), drives.end(), [](const DriveInfo& d) { return d.Selected; });
    // With no drive selected and no error so far (for example, no targets at all), the result is
    // still kUnreadable.
    if (!selected && outcome == kOk) outcome = kUnreadable;
    // outcome can only be kOk or kUnreadable here, since kBadUsage returned earlier; selected
    // drives plus an unreadable target give kSomeUnreadable.
    return selected && outcome == kUnreadable ? kSomeUnreadable : outcome;
}

} // namespace dorvane::cli
