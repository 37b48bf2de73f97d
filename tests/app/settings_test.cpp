/*
 * Checks the settings store, which keeps the program's settings as values under one key in a text
 * file that begins with REGEDIT4, and checks the table of setting fields. Most tests write the
 * store file directly and load it through SettingsStore into a TProgramSettings. They then check
 * the loaded fields with Dump, or read the saved file back through RegFile and RegDocument. The
 * cases cover a first start with no key, an empty key, edition-dependent fields, every stored
 * value form, path checks, save order, keeping foreign data, the update-date group and damaged
 * files. The last test checks how the documents and config folders are found.
 */
#include "app/Settings.h"
#include "app/SettingsFields.h"
#include "app/UserDirs.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// Header line of the program's own key; tests prepend it to value lines to build a store, and
// compare saved text against it.
const std::string kKeyLine = "[HKEY_CURRENT_USER\\SOFTWARE\\Velloran\\Dorvane]\n";

// Binary mode keeps line endings as stored, so the text comparisons below see the exact bytes that
// were saved.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets a fresh temporary folder holding both the store file and the documents folder,
// and the documents folder does not exist until a load creates it.
class SettingsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // The store sits two folders below the temporary folder, so WriteStore must create the parents
    // before writing.
    fs::path file = dir.path() / "config" / "Velloran" / "Dorvane.reg";
    std::string docs = (dir.path() / "home" / "Documents").string();

    // The edition code decides whether the wizard field is read and written; tests pass "2" unless
    // they are checking that field.
    SettingsStore Store(std::string edition = "2") const {
        return SettingsStore(file, docs, std::move(edition));
    }

    // Replaces the whole file on every call, so the looped cases below never see an earlier case's
    // values.
    void WriteStore(const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A store holding only our key with the given value lines.
    void WriteKey(const std::string& values) const { WriteStore("REGEDIT4\n\n" + kKeyLine + values); }

    // Loads into a default-constructed TProgramSettings, so fields that have no value for the case
    // keep their constructor values.
    TProgramSettings Load(std::string edition = "2") const {
        TProgramSettings s;
        Store(std::move(edition)).LoadSettings(s);
        return s;
    }

    // Gives the value names under the program key in file order, or an empty list when the key is
    // absent; the save tests rely on this order.
    std::vector<std::string> StoredNames() const {
        RegDocument doc;
        RegFile(file).Read(doc);
        std::vector<std::string> names;
        if (const RegKey* key = doc.FindKey(kSettingsKey))
            for (const RegNamedValue& nv : key->Values())
                names.push_back(nv.name);
        return names;
    }
};

// Fields as "name=value" through the table, so a mismatch names the field.
std::vector<std::string> Dump(const TProgramSettings& s) {
    std::vector<std::string> out;
    // The order follows SettingFields, so every expected list written in the tests has to follow
    // the table order.
    for (const SettingField& f : SettingFields())
        out.push_back(std::string(f.name) + "=" + SettingText(s, f));
    return out;
}

// With no file at all, the load reports Missing and each field takes its no-key value; smartScan
// is set first to show that a field with no such value is left alone.
TEST_F(SettingsTest, FirstStartUsesNoKeyColumn) {
    TProgramSettings s;
    s.smartScan = true; // fields without a no-key value keep what they hold
    const RegFileStatus st = Store().LoadSettings(s);
    EXPECT_EQ(st.state, RegFileState::Missing);
    // This differs from the empty-key list below in sdtex (1 here, 0 there) and mask1 (0 here,
    // 1048574 there); sms is 1 only because it was set above.
    EXPECT_THAT(Dump(s), ElementsAreArray<std::string>(
                             {"language=10000", "chkp=1",  "lchk=0", "kfs=1",        "rts=1",    "efo=1",
                              "cft=0",          "ds=0",    "sms=1",  "mask1=0",      "tune=7",   "rs=0",
                              "dtex=1",         "sdtex=1", "zf=0",   "dsp=0",        "wizard=0", "efs=0",
                              "log=1",          "hex=0",   "efsd=",  "path=" + docs, "cw0=140",  "cw1=107"}));
    EXPECT_TRUE(fs::is_directory(docs)); // created with its parents
    EXPECT_FALSE(fs::exists(file));      // loading never writes

    // Another program's key in the same file is still "no key" for us.
    WriteStore("REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"sdtex\"=dword:00000000\n");
    // The other key stores sdtex as 0, but sdtex still comes out as its no-key value 1 because
    // only the program's own key is read.
    EXPECT_TRUE(Load().smartScanExistingFiles);
}

// An existing key with no values takes the value-missing column, so sdtex becomes 0 and mask1
// 1048574 instead of the first-start 1 and 0.
TEST_F(SettingsTest, EmptyKeyUsesValueMissingColumn) {
    WriteKey("");
    EXPECT_THAT(Dump(Load()),
                ElementsAreArray<std::string>(
                    {"language=10000", "chkp=1",  "lchk=0", "kfs=1",         "rts=1",    "efo=1",
                     "cft=0",          "ds=0",    "sms=0",  "mask1=1048574", "tune=7",   "rs=0",
                     "dtex=1",         "sdtex=0", "zf=0",   "dsp=0",         "wizard=0", "efs=0",
                     "log=1",          "hex=0",   "efsd=",  "path=" + docs,  "cw0=140",  "cw1=107"}));
}

// With no stored value, edition "1" gives true and "2" gives false; a stored 1 is read under "2"
// but ignored under "3". Saving all groups under "3" with the flag set must leave the stored dword
// as it was.
TEST_F(SettingsTest, WizardFollowsEditionCode) {
    WriteKey("");
    EXPECT_TRUE(Load("1").launchWizard);
    EXPECT_FALSE(Load("2").launchWizard);
    WriteKey("\"wizard\"=dword:00000001\n");
    EXPECT_TRUE(Load("2").launchWizard);
    EXPECT_FALSE(Load("3").launchWizard); // neither read nor written for other editions

    TProgramSettings s = Load("3");
    s.launchWizard = true;
    Store("3").SaveSettings(s, SettingsGroup::All);
    RegDocument doc;
    RegFile(file).Read(doc);
    EXPECT_EQ(*doc.FindKey(kSettingsKey)->Find("wizard"), RegValue::Dword(1)); // untouched
}

// A dword is read as a signed 32-bit number, so ffffffff gives -1. Binary data is read
// little-endian from at most four bytes, so 2c,01 gives 0x012c = 300 and an empty binary gives 0.
// Texts and other types keep the default 140.
TEST_F(SettingsTest, ReadsNumbersOfEveryStoredForm) {
    struct Case {
        const char* line;
        std::int32_t cw0;
    };
    const Case cases[] = {
        {"\"cw0\"=dword:0000012c", 300},
        {"\"cw0\"=dword:ffffffff", -1},
        {"\"cw0\"=hex:2c,01,00,00", 300},
        {"\"cw0\"=hex:2c,01", 300},          // fewer than four bytes
        {"\"cw0\"=hex:2c,01,00,00,07", 300}, // only the first four count
        {"\"cw0\"=hex:", 0},
        {"\"cw0\"=\"300\"", 140},            // a text is ignored
        {"\"cw0\"=hex(2):33,00,00,00", 140}, // so is an expandable text
        {"\"cw0\"=hex(b):2c,01,00,00,00,00,00,00", 140},
        {"\"CW0\"=dword:00000050", 80}, // names ignore case
    };
    for (const Case& c : cases) {
        WriteKey(std::string(c.line) + "\n");
        EXPECT_EQ(Load().nameColumnWidth, c.cw0) << c.line;
    }
    // rts reads hex 00,01 as 0x0100 = 256 and dsp reads dword 0x100 = 256; both are non-zero and
    // so true, while kfs 0 is false.
    WriteKey("\"kfs\"=dword:00000000\n\"rts\"=hex:00,01\n\"dsp\"=dword:00000100\n");
    const TProgramSettings s = Load();
    EXPECT_FALSE(s.keepFolderStructure);
    EXPECT_TRUE(s.restoreTimestamps); // any non-zero number is true
    EXPECT_TRUE(s.disableExitPopup);
}

// A text field turns numbers into signed decimal, so fffffffe gives "-2"; a four-byte binary
// counts as a number, while other lengths and hex(7) give the empty default.
TEST_F(SettingsTest, ReadsTextsOfEveryStoredForm) {
    struct Case {
        const char* line;
        const char* efsd;
    };
    const Case cases[] = {
        {"\"efsd\"=\"E\"", "E"},
        {"\"efsd\"=hex(2):45,00,3a,00,00,00", "E:"},
        {"\"efsd\"=dword:0000002a", "42"},
        {"\"efsd\"=dword:fffffffe", "-2"},
        {"\"efsd\"=hex:2a,00,00,00", "42"},
        {"\"efsd\"=hex:2a,00", ""}, // binary other than four bytes: default
        {"\"efsd\"=hex(7):45,00,00,00,00,00", ""},
    };
    for (const Case& c : cases) {
        WriteKey(std::string(c.line) + "\n");
        EXPECT_EQ(Load().efsWorkspaceDrive, c.efsd) << c.line;
    }
}

// Spaces and tabs around a stored path are trimmed. A path that does not exist, names a plain file
// or is empty falls back to the documents folder, and the load creates no missing folder.
TEST_F(SettingsTest, StoredPathIsTrimmedAndMustExist) {
    const fs::path target = dir.path() / "recovered";
    fs::create_directories(target);
    const fs::path plainFile = dir.path() / "file.txt";
    std::ofstream(plainFile) << "x";
    struct Case {
        std::string stored;
        std::string loaded;
    };
    const Case cases[] = {
        {" \t" + target.string() + "  ", target.string()},
        {(dir.path() / "gone").string(), docs},
        {plainFile.string(), docs},
        {"", docs},
    };
    for (const Case& c : cases) {
        WriteKey("\"path\"=\"" + c.stored + "\"\n");
        EXPECT_EQ(Load().targetFolder, c.loaded) << c.stored;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

// A plain file named home stops home/Documents from being created, so the fallback leaves the path
// empty and the load still goes on.
TEST_F(SettingsTest, UncreatableDocumentsFolderLeavesPathEmpty) {
    std::ofstream(dir.path() / "home") << "a file, not a folder";
    TProgramSettings s;
    SettingsStore(file, docs).LoadSettings(s);
    EXPECT_EQ(s.targetFolder, "");
}

// Saving loaded defaults writes the values in a fixed order. That order is not the Dump order,
// because efsd comes before hex here.
TEST_F(SettingsTest, SaveWritesInOrderAndReadsBack) {
    TProgramSettings s = Load();
    Store().SaveSettings(s, SettingsGroup::All);
    // path equals the documents folder, so it is not written; lchk has its own group.
    EXPECT_THAT(StoredNames(), ElementsAreArray<std::string>(
                                   {"language", "chkp", "kfs",  "rts",  "efo",   "cft", "ds",  "sms",
                                    "mask1",    "tune", "rs",   "dtex", "sdtex", "zf",  "dsp", "wizard",
                                    "efs",      "log",  "efsd", "hex",  "cw0",   "cw1"}));
    // The default width 140 is stored as dword 0x8c.
    EXPECT_NE(ReadText(file).find("\"cw0\"=dword:0000008c\n"), std::string::npos);

    // Every field survives a save and a load, the path with the characters quoting must escape.
    const fs::path target = dir.path() / "out \"quoted\" \\ back";
    fs::create_directories(target);
    // Every field except language and lchk gets a value other than its default, and each value
    // lies inside the range SetSetting accepts.
    const std::pair<const char*, std::string> changes[] = {
        {"chkp", "3"},   {"kfs", "0"},
        {"rts", "0"},    {"efo", "0"},
        {"cft", "1"},    {"ds", "1"},
        {"sms", "1"},    {"mask1", "6"},
        {"tune", "0"},   {"rs", "1"},
        {"dtex", "0"},   {"sdtex", "1"},
        {"zf", "1"},     {"dsp", "1"},
        {"wizard", "1"}, {"efs", "1"},
        {"log", "0"},    {"hex", "1"},
        {"efsd", "Q"},   {"cw0", "250"},
        {"cw1", "999"},  {"path", target.string()},
    };
    for (const auto& [name, value] : changes)
        ASSERT_EQ(SetSetting(s, name, value), SetSettingError::None) << name;
    Store().SaveSettings(s, SettingsGroup::All);
    // Equal full dumps show that each changed field, the escaped path included, survives the save
    // and the load.
    EXPECT_EQ(Dump(Load()), Dump(s));
}

// The stored folder does not exist, so the load falls back to the documents folder. Saving then
// finds the path equal to that folder and leaves the stored text in place.
TEST_F(SettingsTest, PathEqualToDocumentsLeavesStoredPathAlone) {
    WriteKey("\"path\"=\"/somewhere/else\"\n");
    TProgramSettings s = Load();
    ASSERT_EQ(s.targetFolder, docs);
    Store().SaveSettings(s, SettingsGroup::All);
    RegDocument doc;
    RegFile(file).Read(doc);
    EXPECT_EQ(*doc.FindKey(kSettingsKey)->Find("path"), RegValue::String("/somewhere/else"));
}

// The store holds a foreign key, an unknown value in the program's key and a subkey after it; the
// save must keep all three and change only tune.
TEST_F(SettingsTest, SaveKeepsEverythingItDoesNotOwn) {
    const std::string other = "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
                              "\"blob\"=hex:01,02,03\n"
                              "\"text\"=\"a \\\"b\\\" c\"\n"
                              "\"home\"=hex(2):25,00,48,00,00,00\n"
                              "\n";
    const std::string queue = "[HKEY_CURRENT_USER\\SOFTWARE\\Velloran\\Dorvane\\Queue]\n"
                              "\"0\"=\"/media/usb/photos\"\n"
                              "\n";
    WriteStore("REGEDIT4\n\n" + other + kKeyLine + "\"future\"=dword:00000009\n\"tune\"=dword:00000003\n\n" +
               queue);
    TProgramSettings s = Load();
    EXPECT_EQ(s.deepScanTune, 3);
    s.deepScanTune = 5;
    ASSERT_EQ(Store().SaveSettings(s, SettingsGroup::All).state, RegFileState::Ok);

    const std::string text = ReadText(file);
    // The foreign key must still start at offset 10, the length of "REGEDIT4\n\n", with its text
    // unchanged byte for byte.
    EXPECT_EQ(text.find(other), std::string("REGEDIT4\n\n").size());
    EXPECT_NE(text.find(queue), std::string::npos);
    const std::vector<std::string> names = StoredNames();
    ASSERT_GE(names.size(), 2u);
    // The unknown value keeps first place, so a save updates known values in place and does not
    // rewrite the key from the table.
    EXPECT_EQ(names[0], "future");
    EXPECT_EQ(names[1], "tune");
    EXPECT_NE(text.find("\"tune\"=dword:00000005\n"), std::string::npos);
}

// The UpdateDate group writes lchk alone, so chkp stays 2 although it was set to 0. The day 45000
// is stored as dword 0xafc8 after the existing value, and the file ends with a blank line.
TEST_F(SettingsTest, UpdateDateGroupWritesOnlyLchk) {
    WriteKey("\"chkp\"=dword:00000002\n");
    TProgramSettings s = Load();
    s.updateCheckPeriod = 0;
    s.smartScan = true;
    s.lastUpdateCheckDay = 45000;
    Store().SaveSettings(s, SettingsGroup::UpdateDate);
    EXPECT_EQ(ReadText(file),
              "REGEDIT4\n\n" + kKeyLine + "\"chkp\"=dword:00000002\n\"lchk\"=dword:0000afc8\n\n");
}

// A dword with no digits makes the file Damaged. The load then gives the first-start values (tune
// 7, not the stored 2) and copies the file, unchanged, to the same name plus ".bad".
TEST_F(SettingsTest, DamagedStoreGivesDefaultsAndIsKeptAside) {
    const std::string damaged = "REGEDIT4\n\n" + kKeyLine + "\"tune\"=dword:00000002\n\"cw0\"=dword:\n";
    WriteKey("\"tune\"=dword:00000002\n\"cw0\"=dword:\n");
    TProgramSettings s;
    const RegFileStatus st = Store().LoadSettings(s);
    EXPECT_EQ(st.state, RegFileState::Damaged);
    EXPECT_TRUE(st.Notable());
    EXPECT_TRUE(s.smartScanExistingFiles); // the first-start values
    EXPECT_EQ(s.deepScanTune, 7);
    EXPECT_EQ(ReadText(file.string() + ".bad"), damaged);

    EXPECT_EQ(Store().SaveSettings(s, SettingsGroup::All).state, RegFileState::Ok);
    // rfind from position 0 is a prefix test: the new file must start with the header and the
    // program's key, and the ".bad" copy must stay as it was.
    EXPECT_EQ(ReadText(file).rfind("REGEDIT4\n\n" + kKeyLine, 0), 0u);
    EXPECT_EQ(ReadText(file.string() + ".bad"), damaged);
}

// SetSetting checks ranges: chkp 0 to 3, tune 0 to 7, mask1 up to 1048574, and cw0 must be a whole
// number that fits 32 bits. A rejected value leaves the field at its default-constructed value,
// and language cannot be set at all.
TEST(SettingsFields, SetByNameChecksNameAndValue) {
    struct Case {
        const char* name;
        const char* value;
        SetSettingError error;
        const char* after; // SettingText of the field afterwards
    };
    const Case cases[] = {
        {"chkp", "3", SetSettingError::None, "3"},
        {"chkp", "4", SetSettingError::BadValue, "0"},
        {"chkp", "-1", SetSettingError::BadValue, "0"},
        {"tune", "7", SetSettingError::None, "7"},
        {"tune", "8", SetSettingError::BadValue, "0"},
        {"mask1", "1048574", SetSettingError::None, "1048574"},
        {"mask1", "1048575", SetSettingError::BadValue, "0"},
        {"cw0", "99999999999", SetSettingError::BadValue, "0"},
        {"cw0", "12px", SetSettingError::BadValue, "0"},
        {"cw0", "", SetSettingError::BadValue, "0"},
        {"kfs", "yes", SetSettingError::None, "1"},
        {"kfs", "ON", SetSettingError::None, "1"},
        {"kfs", "1", SetSettingError::None, "1"},
        {"kfs", "maybe", SetSettingError::BadValue, "0"},
        {"kfs", "2", SetSettingError::BadValue, "0"},
        {"path", " /x y ", SetSettingError::None, " /x y "},
        {"language", "1", SetSettingError::BadValue, "0"},
    };
    for (const Case& c : cases) {
        TProgramSettings s;
        EXPECT_EQ(SetSetting(s, c.name, c.value), c.error) << c.name << " " << c.value;
        EXPECT_EQ(SettingText(s, *FindSettingField(c.name)), c.after) << c.name << " " << c.value;
    }
    TProgramSettings s;
    // Names are matched exactly here, while stored names ignore case, so "Kfs" is unknown.
    EXPECT_EQ(SetSetting(s, "Kfs", "1"), SetSettingError::UnknownName);
    EXPECT_EQ(SetSetting(s, "adminMode", "1"), SetSettingError::UnknownName);
    EXPECT_FALSE(s.keepFolderStructure);
}

// Saving all fields with a path unlike the documents folder, plus the UpdateDate group, stores
// every table field; the sorted stored names must then equal the sorted table.
TEST_F(SettingsTest, FieldTableMatchesStoredNames) {
    TProgramSettings s = Load();
    s.targetFolder = dir.path().string(); // differs from the documents folder, so it is written
    Store().SaveSettings(s, SettingsGroup::All);
    s.lastUpdateCheckDay = 1;
    Store().SaveSettings(s, SettingsGroup::UpdateDate);
    std::vector<std::string> stored = StoredNames();
    std::vector<std::string> table;
    for (const SettingField& f : SettingFields())
        table.emplace_back(f.name);
    std::sort(stored.begin(), stored.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(stored, table);
    EXPECT_EQ(std::get<std::string>(GetSetting(s, *FindSettingField("path"))), s.targetFolder);
    EXPECT_EQ(FindSettingField("sdtex")->Kind(), SettingKind::Flag);
    EXPECT_EQ(FindSettingField("cw1")->Kind(), SettingKind::Number);
    EXPECT_EQ(FindSettingField("efsd")->Kind(), SettingKind::Text);
}

// DocumentsFolder reads user-dirs.dirs. With no file it uses home/Documents. $HOME is expanded
// only when it stands alone, escaped quotes are unescaped and a trailing slash is dropped.
// Relative paths are rejected, and the last assignment wins.
TEST(SettingsUserDirs, DocumentsFolderFromUserDirs) {
    test::TempDir dir;
    const std::string home = (dir.path() / "home").string();
    const fs::path config = dir.path() / "cfg";
    fs::create_directories(config);
    struct Case {
        const char* dirs; // contents of user-dirs.dirs; null for no file
        std::string documents;
    };
    const Case cases[] = {
        {nullptr, home + "/Documents"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/data/my \\\"docs\\\"/\"\n", "/data/my \"docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
    };
    for (const Case& c : cases) {
        // Removed each round, so the null case really finds no file.
        fs::remove(config / "user-dirs.dirs");
        if (c.dirs) std::ofstream(config / "user-dirs.dirs") << c.dirs;
        EXPECT_EQ(DocumentsFolder({home, config.string()}).string(), c.documents)
            << (c.dirs ? c.dirs : "none");
    }

    // A relative or empty config folder falls back to home/.config.
    EXPECT_EQ(ConfigFolder({home, "relative"}), fs::path(home) / ".config");
    EXPECT_EQ(ConfigFolder({home, ""}), fs::path(home) / ".config");
    EXPECT_EQ(SettingsStore::ForUser({home, config.string()}).File().Path(),
              config / "Velloran" / "Dorvane.reg");
    EXPECT_EQ(DocumentsFolder({"", ""}), fs::path());
}

} // namespace
} // namespace dorvane
