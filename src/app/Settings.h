#pragma once
// The per-user store of the settings record (a REGEDIT4-style text file).

#include "app/RegFile.h"
#include "engine/ProgramSettings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorvane {

struct UserEnvironment;

enum class SettingsGroup { All, UpdateDate };

// The key of the settings values; the "Queue" key is a sub-key of it in the same file.
inline constexpr std::string_view kSettingsKey = "HKEY_CURRENT_USER\\SOFTWARE\\Velloran\\Dorvane";

class SettingsStore {
  public:
    // documentsFolder is the default and fallback of `path`; editionCode is string-table
    // entry 1405 and decides whether `wizard` is stored.
    SettingsStore(std::filesystem::path file, std::string documentsFolder, std::string editionCode = "2");

    // The user's own store: <config folder>/Velloran/Dorvane.reg.
    static SettingsStore ForUser(const UserEnvironment& env, std::string editionCode = "2");

    // Fills s from the store; a missing key gives the first-start values. The status is for
    // logging only: s is usable whatever it says.
    RegFileStatus LoadSettings(TProgramSettings& s) const;
    // Writes the group's values, creating the key; values of other keys and unknown values
    // of this one are kept.
    RegFileStatus SaveSettings(const TProgramSettings& s, SettingsGroup group) const;

    const RegFile& File() const { return file_; }
    const std::string& Documents() const { return documents_; }

  private:
    bool WizardStored() const { return edition_ == "1" || edition_ == "2"; }

    RegFile file_;
    std::string documents_;
    std::string edition_;
};

} // namespace dorvane
