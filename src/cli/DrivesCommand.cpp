/*
 * Runs the drives sub-command. The parsed options sit in a shared DrivesOptions. RunDrives sets
 * the code page and which sources the session enumerates, then prints every drive as JSON or as an
 * aligned table. Each drive is numbered with EntryNumbers, whose numbers are what a PATH:N target
 * refers to. Enumeration errors are printed but the listing still goes out. The exit code reports
 * errors first, then whether any drive was found. FsKindName turns the drive list's numeric
 * file-system kind into a label.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/Utf8.h"
#include "cli/CodePageOption.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Targets.h"

namespace dorvane::cli {

namespace {

struct DrivesOptions {
    std::vector<std::string> images;
    bool json = false;
    bool noDevices = false;
    int codepage = 437;
};

// entry comes from EntryNumbers, not from the drive's index in the vector.
nlohmann::json ToJson(const DriveInfo& d, int entry) {
    return {{"entry", entry},
            {"caption", d.Caption},
            {"letter", std::string(1, d.Letter)},
            {"device", d.DeviceName},
            {"device_offset", d.DeviceOffset},
            {"physical_path", d.PhysicalPath},
            {"disk_number", d.DiskNumber},
            {"extent_offset", d.ExtentOffset},
            {"extent_length", d.ExtentLength},
            {"region_start", d.RegionStart},
            {"region_end", d.RegionEnd},
            {"drive_type", d.DriveType},
            {"kind", d.FsType},
            {"fs_name", d.FsName},
            {"label", d.Label},
            {"mount_point", d.MountPoint},
            {"bytes_per_cluster", d.BytesPerCluster},
            {"total_bytes", d.TotalBytes},
            {"free_bytes", d.FreeBytes},
            {"size_mb", d.SizeMB}};
}

int RunDrives(Session& session, const DrivesOptions& o) {
    // An unloadable code page is a usage error, and nothing is enumerated.
    if (!UseCodePage(session, o.codepage)) return kBadUsage;
    // --no-devices leaves out the machine's own drives, so only the given images are listed.
    session.driveSources.Devices = !o.noDevices;
    session.driveSources.Images = o.images;
    const auto errors = session.EnumerateDrives();
    for (const auto& e : errors)
        PrintError(e);
    const std::vector<int> entries = EntryNumbers(session.drives);
    if (o.json) {
        nlohmann::json arr = nlohmann::json::array();
        for (std::size_t i = 0; i < session.drives.size(); ++i)
            arr.push_back(ToJson(session.drives[i], entries[i]));
        // Indent of 2. The replace error handler substitutes invalid UTF-8 in names or labels from
        // disk instead of throwing during dump.
        std::puts(arr.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        // The entry column is what a target's PATH:N names.
        std::puts(fmt::format("{:>5} {:<12} {:<28} {:>14} {:>16} {:>16} {:<9} {}", "Entry", "Drive", "Device",
                              "Offset", "Size", "Free", "Kind", "Label")
                      .c_str());
        for (std::size_t i = 0; i < session.drives.size(); ++i) {
            const DriveInfo& d = session.drives[i];
            // The device name and label go through PrintableUtf8, so control bytes from a disk
            // cannot act on the terminal.
            std::puts(fmt::format("{:>5} {:<12} {:<28} {:>14} {:>16} {:>16} {:<9} {}", entries[i], d.Caption,
                                  PrintableUtf8(d.DeviceName), d.DeviceOffset, d.TotalBytes, d.FreeBytes,
                                  FsKindName(d.FsType), PrintableUtf8(d.Label))
                          .c_str());
        }
    }
    // Any enumeration error gives kUnreadable, even when some drives were listed. Without errors,
    // an empty list gives kNothingFound.
    if (!errors.empty()) return kUnreadable;
    return session.drives.empty() ? kNothingFound : kOk;
}

} // namespace

std::string FsKindName(int kind) {
    switch (kind) {
    case 1:
        return "FAT12/16";
    case 2:
        return "FAT32";
    case 3:
        return "NTFS";
    default:
        return "other";
    }
}

void AddDrivesCommand(CLI::App& app, Session& session, Runner& run) {
    // The options live in a shared_ptr held by both the callback and the runner, so they outlive
    // this function while CLI11 fills them during parsing.
    auto opts = std::make_shared<DrivesOptions>();
    CLI::App* cmd = app.add_subcommand("drives", "List drives, volumes, images and unallocated disk regions");
    cmd->add_option("--image,-i", opts->images, "Disk or volume image to list as a drive (repeatable)");
    cmd->add_flag("--json", opts->json, "Print JSON");
    AddCodePageOption(*cmd, opts->codepage);
    cmd->add_flag("--no-devices", opts->noDevices, "List only the given images, not the machine's drives");
    // The callback only stores the runner; the command runs when the caller later invokes run.
    cmd->callback([&session, &run, opts] { run = [&session, opts] { return RunDrives(session, *opts); }; });
}

} // namespace dorvane::cli
