#pragma once
// The text of a drive's node in the drive trees: its caption, the device and label in
// brackets, and its size ("D:\ [sdb1 USB] (7.45 GB)").

#include <string>

namespace dorvane {
class Texts;
struct DriveInfo;
} // namespace dorvane

namespace dorvane::ui {

// " (999.00 MB)" below 1,000 MB, " (1.00 GB)" from there (the megabytes divided by 1,024).
std::string DriveSizeText(double sizeMB, const Texts& texts);
std::string DriveNodeText(const DriveInfo& drive, const Texts& texts);

} // namespace dorvane::ui
