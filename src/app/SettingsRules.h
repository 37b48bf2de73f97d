#pragma once
// The settings dialog's rules without its widgets: the scan mode its DeepScan, RawScan
// and SmartScan boxes give, the SmartScan type boxes with their group, summary and
// "all types" boxes, and which drives may serve as the EFS workspace.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "volume/DriveInfo.h"

namespace dorvane {

struct ScanModeBoxes {
    bool deep = false;
    bool raw = false;
    bool smart = false;

    // DeepScan and SmartScan exclude each other; RawScan only goes with DeepScan.
    void ClickDeep(bool checked);
    void ClickSmart(bool checked);
    void ClickRaw(bool checked);
    // RawScan off whenever DeepScan is (also when the boxes are filled from settings).
    void Reconcile();
    // Message of the "Using: ..." label.
    int LabelMessage() const;
};

// One group of SmartScan types: its category and summary box texts, the hint, the bits.
struct SmartTypeGroup {
    int categoryText;
    int summaryText;
    int hint;
    std::uint32_t mask;
};
// The five groups in the order the dialog shows them.
const std::array<SmartTypeGroup, 5>& SmartTypeGroups();
inline constexpr int kFirstTypeBit = 1;
inline constexpr int kLastTypeBit = 19;

// The type boxes as one mask: a group's category and summary boxes are checked exactly
// when all its type boxes are, and "all types" exactly when every group is.
class SmartTypeBoxes {
  public:
    explicit SmartTypeBoxes(std::uint32_t mask) : mask_(mask & kBoxBits) {}

    bool Type(int bit) const { return (mask_ >> bit) & 1U; }
    bool Group(std::size_t group) const;
    bool All() const;

    void ClickType(int bit, bool checked);
    void ClickGroup(std::size_t group, bool checked);
    void ClickAll(bool checked);

    // The stored mask with the boxes' bits put in; bits of types without a box are kept.
    std::uint32_t Apply(std::uint32_t stored) const { return (stored & ~kBoxBits) | mask_; }

  private:
    static constexpr std::uint32_t kBoxBits = 0xFFFFE;
    std::uint32_t mask_;
};

// True when the folder holds nothing but folders and empty files (not looking further
// down); false when it cannot be listed.
bool RootHoldsNoData(const std::filesystem::path& root);

// "E:" for every lettered NTFS drive whose root holds no data, in list order.
std::vector<std::string> WorkspaceDrives(const TDriveInfoArray& drives,
                                         const std::function<bool(const DriveInfo&)>& rootHoldsNoData);

} // namespace dorvane
