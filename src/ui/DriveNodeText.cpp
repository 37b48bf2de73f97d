/*
 * Builds the text of a drive tree node in order: the caption, then the device file name and label
 * in brackets, then a translated size text.
 */
#include "ui/DriveNodeText.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "volume/DriveInfo.h"

namespace dorvane::ui {

std::string DriveSizeText(double sizeMB, const Texts& texts) {
    // Sizes from 1000 MB up are divided by 1024: 1500 MB gives "1.46" in the GB text, while 999
    // gives "999.00" in the MB text.
    const bool gb = sizeMB >= 1000;
    std::string text = texts.Msg(gb ? msg::DriveSizeGb : msg::DriveSizeMb);
    const std::string number = fmt::format("{:.2f}", gb ? sizeMB / 1024 : sizeMB);
    // Only the first "%f" is replaced; a text without one is returned unchanged.
    if (const auto at = text.find("%f"); at != std::string::npos) text.replace(at, 2, number);
    return text;
}

std::string DriveNodeText(const DriveInfo& drive, const Texts& texts) {
    const std::string& path = drive.Unallocated() ? drive.PhysicalPath : drive.DeviceName;
    // "/dev/sdb1" with label "DATA" gives " [sdb1 DATA]"; with neither a name nor a label, the
    // brackets are left out.
    std::string device = std::filesystem::path(path).filename().string();
    if (!drive.Label.empty()) device += (device.empty() ? "" : " ") + drive.Label;
    std::string text = drive.Caption;
    if (!device.empty()) text += " [" + device + "]";
    return text + DriveSizeText(drive.SizeMB, texts);
}

} // namespace dorvane::ui
