/*
 * Holds the settings dialog's box states as plain values. ScanModeBoxes settles its three flags
 * after every click. SmartTypeBoxes keeps the type boxes as one mask, from which the group and
 * "all" boxes are derived. RootHoldsNoData feeds WorkspaceDrives, which lists the lettered NTFS
 * drives that can serve as the EFS workspace.
 */
#include "app/SettingsRules.h"

#include <cctype>
#include <system_error>

#include "base/MessageIds.h"
#include "smartscan/TypeMask.h"

namespace dorvane {

namespace fs = std::filesystem;

void ScanModeBoxes::ClickDeep(bool checked) {
    deep = checked;
    if (deep) smart = false;
    // Unchecking DeepScan reaches Reconcile with deep off, and Reconcile then clears RawScan.
    Reconcile();
}

void ScanModeBoxes::ClickSmart(bool checked) {
    smart = checked;
    if (smart) deep = false;
    Reconcile();
}

void ScanModeBoxes::ClickRaw(bool checked) {
    // While DeepScan is off, checking RawScan is undone at once by Reconcile.
    raw = checked;
    Reconcile();
}

void ScanModeBoxes::Reconcile() {
    if (deep && smart) smart = false;
    if (!deep) raw = false;
}

int ScanModeBoxes::LabelMessage() const {
    // SmartScan takes precedence over the other modes, and RawScan is shown only together with
    // DeepScan.
    if (smart) return msg::UsingSmartScanMode;
    if (!deep) return msg::UsingDefaultScanMode;
    return raw ? msg::UsingRawScanMode : msg::UsingDeepScanMode;
}

const std::array<SmartTypeGroup, 5>& SmartTypeGroups() {
    static const std::array<SmartTypeGroup, 5> groups{{
        {msg::GroupPictures, msg::AllSupportedImageTypes, msg::HintImageTypes, kMaskImages},
        {msg::GroupMsOffice, msg::AllSupportedMsOfficeDocs, msg::HintMsOfficeTypes, kMaskMsOffice},
        {msg::GroupOpenOffice, msg::AllSupportedOpenOfficeBox, msg::HintOpenOfficeTypes, kMaskOpenOffice},
        {msg::GroupArchives, msg::AllSupportedArchiveTypes, msg::HintArchiveTypes, kMaskArchives},
        {msg::GroupOtherDocuments, msg::AllOtherSupportedDocs, msg::HintOtherTypes, kMaskOtherDocs},
    }};
    return groups;
}

bool SmartTypeBoxes::Group(std::size_t group) const {
    const std::uint32_t m = SmartTypeGroups().at(group).mask;
    // Every bit of the group must be set, so a partly checked group reads as unchecked.
    return (mask_ & m) == m;
}

bool SmartTypeBoxes::All() const {
    for (std::size_t g = 0; g < SmartTypeGroups().size(); ++g)
        if (!Group(g)) return false;
    return true;
}

void SmartTypeBoxes::ClickType(int bit, bool checked) {
    // Bits outside 1..19 are ignored, which also keeps the shift below 32.
    if (bit < kFirstTypeBit || bit > kLastTypeBit) return;
    const std::uint32_t b = 1U << bit;
    mask_ = checked ? (mask_ | b) : (mask_ & ~b);
}

void SmartTypeBoxes::ClickGroup(std::size_t group, bool checked) {
    const std::uint32_t m = SmartTypeGroups().at(group).mask;
    mask_ = checked ? (mask_ | m) : (mask_ & ~m);
}

void SmartTypeBoxes::ClickAll(bool checked) {
    mask_ = checked ? kBoxBits : 0;
}

bool RootHoldsNoData(const fs::path& root) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return false;
    // A root folder is listed in one go; the bound only keeps a strange file system finite.
    constexpr int kMaxEntries = 1'000'000;
    int seen = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec || ++seen > kMaxEntries) return false;
        // symlink_status does not follow a link, so a link at the root is neither a folder nor a
        // regular file and makes the result false. Subfolders are skipped without being opened.
        const auto status = it->symlink_status(ec);
        if (ec) return false;
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) return false;
        const auto size = it->file_size(ec);
        if (ec || size != 0) return false;
    }
    // An error while advancing ends the loop with ec set and gives false; a root with no entries
    // at all gives true.
    return !ec;
}

std::vector<std::string> WorkspaceDrives(const TDriveInfoArray& drives,
                                         const std::function<bool(const DriveInfo&)>& rootHoldsNoData) {
    constexpr std::uint8_t kNtfs = 3;
    std::vector<std::string> out;
    for (const DriveInfo& d : drives) {
        // The root check runs last, so only lettered NTFS drives reach it. A lowercase letter is
        // reported in upper case, so "e" becomes "E:".
        if (d.Letter == '?' || d.Unallocated() || d.FsType != kNtfs || !rootHoldsNoData(d)) continue;
        out.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))), ':'});
    }
    return out;
}

} // namespace dorvane
