/*
 * Keeps the program settings record in a registry-style text file through RegFile. LoadSettings
 * reads each value of the settings key with its own default. When the key is absent it sets the
 * first-start values instead, and then applies rules that hold whatever was stored: the wizard
 * flag exists only for editions 1 and 2, the language is fixed, and the target folder either
 * exists or is cleared. SaveSettings rewrites the key inside one RegFile update, with either the
 * last-update-check day alone or every stored value.
 */
#include "app/Settings.h"

#include "app/UserDirs.h"

#include <algorithm>
#include <string>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kLanguage = 10000;
constexpr std::int32_t kAllSmartScanTypes = 1048574; // bits 1 to 19

// The registry hands back at most the four bytes a number has room for.
std::int32_t ReadNumber(const RegKey& key, std::string_view name, std::int32_t def) {
    // Bytes are joined low byte first, so data {0x8C, 0x00} gives 140. Fewer than four bytes leave
    // the high bytes zero, and bytes past the fourth are ignored. A value of any other type, or no
    // value at all, gives def.
    const RegValue* v = key.Find(name);
    if (v == nullptr || (v->type != kRegDword && v->type != kRegBinary)) return def;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, v->data.size()); ++i)
        n |= static_cast<std::uint32_t>(v->data[i]) << (8 * i);
    return static_cast<std::int32_t>(n);
}

bool ReadBool(const RegKey& key, std::string_view name, bool def) {
    // A flag is on for any nonzero number, and its default goes in as 1 or 0.
    return ReadNumber(key, name, def ? 1 : 0) != 0;
}

std::string ReadText(const RegKey& key, std::string_view name, const std::string& def) {
    const RegValue* v = key.Find(name);
    if (v == nullptr) return def;
    switch (v->type) {
    case kRegSz:
        return v->text;
    case kRegExpandSz:
        return DecodeRegText(v->data);
    case kRegDword:
        // A DWORD gives its decimal text by being read again through ReadNumber. A binary value
        // counts as a number only at exactly four bytes, so any other length gives def.
        return std::to_string(ReadNumber(key, name, 0));
    case kRegBinary:
        if (v->data.size() == 4) return std::to_string(ReadNumber(key, name, 0));
        return def;
    default:
        return def;
    }
}

// Trims as the rest of the program does: every control character and space.
std::string TrimText(const std::string& s) {
    // Every byte up to and including the space counts as blank, so tabs and line ends go too,
    // while bytes above 127 are kept. For example, "  C:\x\r\n" gives "C:\x", and an all-blank
    // text leaves first past last and gives "".
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto first = std::find_if_not(s.begin(), s.end(), blank);
    auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool IsFolder(const std::string& path) {
    // With the error_code form, a missing or unreadable path does not throw; it simply reads as
    // not a folder.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

RegValue Number(std::int32_t v) {
    return RegValue::Dword(static_cast<std::uint32_t>(v));
}
RegValue Flag(bool v) {
    return RegValue::Dword(v ? 1 : 0);
}

} // namespace

SettingsStore::SettingsStore(fs::path file, std::string documentsFolder, std::string editionCode)
    : file_(std::move(file)), documents_(std::move(documentsFolder)), edition_(std::move(editionCode)) {}

SettingsStore SettingsStore::ForUser(const UserEnvironment& env, std::string editionCode) {
    return SettingsStore(ConfigFolder(env) / "Velloran" / "Dorvane.reg", DocumentsFolder(env).string(),
                         std::move(editionCode));
}

RegFileStatus SettingsStore::LoadSettings(TProgramSettings& s) const {
    // These are set before the store is read so that they hold on first start as well; when the
    // key exists, the values read below replace them.
    s.targetFolder = documents_;
    s.keepFolderStructure = true;
    RegDocument doc;
    const RegFileStatus status = file_.Read(doc);
    if (const RegKey* key = doc.FindKey(kSettingsKey)) {
        const RegKey& k = *key;
        s.updateCheckPeriod = ReadNumber(k, "chkp", 1);
        s.lastUpdateCheckDay = ReadNumber(k, "lchk", 0);
        s.keepFolderStructure = ReadBool(k, "kfs", true);
        s.restoreTimestamps = ReadBool(k, "rts", true);
        s.fatOptimization = ReadBool(k, "efo", true);
        s.checkFileHeaders = ReadBool(k, "cft", false);
        s.deepScan = ReadBool(k, "ds", false);
        s.smartScan = ReadBool(k, "sms", false);
        s.smartTypeMask = ReadNumber(k, "mask1", kAllSmartScanTypes);
        s.deepScanTune = ReadNumber(k, "tune", 7);
        s.rawScan = ReadBool(k, "rs", false);
        s.detectExistingFiles = ReadBool(k, "dtex", true);
        s.smartScanExistingFiles = ReadBool(k, "sdtex", false);
        s.detectZeroSizedFiles = ReadBool(k, "zf", false);
        s.disableExitPopup = ReadBool(k, "dsp", false);
        // The wizard value is read only for editions 1 and 2, and a missing value defaults to on
        // for edition 1 alone.
        if (WizardStored()) s.launchWizard = ReadBool(k, "wizard", edition_ == "1");
        s.efsRestore = ReadBool(k, "efs", false);
        s.sendBugReports = ReadBool(k, "log", true);
        s.hexPreview = ReadBool(k, "hex", false);
        s.efsWorkspaceDrive = ReadText(k, "efsd", {});
        // A stored path is trimmed and must name an existing folder, otherwise the documents
        // folder is used. An empty stored path falls back the same way, because IsFolder rejects
        // empty text.
        s.targetFolder = TrimText(ReadText(k, "path", documents_));
        if (!IsFolder(s.targetFolder)) s.targetFolder = documents_;
        s.nameColumnWidth = ReadNumber(k, "cw0", 140);
        s.pathColumnWidth = ReadNumber(k, "cw1", 107);
    } else {
        // First start: the remaining fields keep the values they start with.
        s.updateCheckPeriod = 1;
        s.lastUpdateCheckDay = 0;
        s.keepFolderStructure = true;
        s.restoreTimestamps = true;
        s.fatOptimization = true;
        s.deepScan = false;
        s.deepScanTune = 7;
        s.detectExistingFiles = true;
        s.smartScanExistingFiles = true;
        s.sendBugReports = true;
        s.nameColumnWidth = 140;
        s.pathColumnWidth = 107;
    }
    // Other editions never store the flag, and it is forced off for them whatever s held before.
    if (!WizardStored()) s.launchWizard = false;
    // The language is fixed whatever the store holds; the stored "language" value is never read.
    s.language = kLanguage;
    std::error_code ec;
    // Creates the target folder if it is missing, for example the documents folder on first start.
    // On failure, or when the path is empty, targetFolder is cleared, so callers see an empty text
    // as no usable folder.
    fs::create_directories(s.targetFolder, ec);
    if (ec || s.targetFolder.empty()) s.targetFolder.clear();
    return status;
}

RegFileStatus SettingsStore::SaveSettings(const TProgramSettings& s, SettingsGroup group) const {
    return file_.Update([&](RegDocument& doc) {
        RegKey& k = doc.CreateKey(kSettingsKey);
        // The update-date group touches only "lchk", and every other value of the key stays as it
        // is.
        if (group == SettingsGroup::UpdateDate) {
            k.Set("lchk", Number(s.lastUpdateCheckDay));
            return;
        }
        // The documents folder is the default anyway; a stored path stays as it was.
        if (s.targetFolder != documents_) k.Set("path", RegValue::String(s.targetFolder));
        k.Set("language", Number(s.language));
        k.Set("chkp", Number(s.updateCheckPeriod));
        k.Set("kfs", Flag(s.keepFolderStructure));
        k.Set("rts", Flag(s.restoreTimestamps));
        k.Set("efo", Flag(s.fatOptimization));
        k.Set("cft", Flag(s.checkFileHeaders));
        k.Set("ds", Flag(s.deepScan));
        k.Set("sms", Flag(s.smartScan));
        k.Set("mask1", Number(s.smartTypeMask));
        k.Set("tune", Number(s.deepScanTune));
        k.Set("rs", Flag(s.rawScan));
        k.Set("dtex", Flag(s.detectExistingFiles));
        k.Set("sdtex", Flag(s.smartScanExistingFiles));
        k.Set("zf", Flag(s.detectZeroSizedFiles));
        k.Set("dsp", Flag(s.disableExitPopup));
        if (WizardStored()) k.Set("wizard", Flag(s.launchWizard));
        k.Set("efs", Flag(s.efsRestore));
        k.Set("log", Flag(s.sendBugReports));
        // This is written even when empty, so an empty text is stored rather than left out.
        k.Set("efsd", RegValue::String(s.efsWorkspaceDrive));
        k.Set("hex", Flag(s.hexPreview));
        k.Set("cw0", Number(s.nameColumnWidth));
        k.Set("cw1", Number(s.pathColumnWidth));
    });
}

} // namespace dorvane
