#pragma once
// The one-off scans the exit reminder offers: a DeepScan or a SmartScan with fixed
// options, run on a copy of the settings that is put back afterwards.

namespace dorvane {
struct TProgramSettings;
}

namespace dorvane::ui {

enum class OneOffKind { DeepScan, SmartScan };

// Sets the options of that scan in s.
void ApplyOneOffOptions(TProgramSettings& s, OneOffKind kind);

} // namespace dorvane::ui
