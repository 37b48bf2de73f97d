// The decisions of the settings dialog, the scan wizard, the filter dialog and the
// summaries, without their widgets.

#include "app/FilterFormRules.h"
#include "app/SettingsRules.h"
#include "app/SummaryTexts.h"
#include "app/WizardRules.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "support/TempDir.h"
#include "view/FileTypeTable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// --- scan wizard -------------------------------------------------------------------

struct ChoiceCase {
    // A row of the wizard table: the four answers, then the mode expected as best and the one
    // expected as good; good is nullopt where no second mode is expected.
    WizardData data;
    WizardReason reason;
    WizardFormat format;
    WizardPerformance perf;
    WizardScanMode best;
    std::optional<WizardScanMode> good;
};

TEST(WizardRules, ChoiceTable) {
    using D = WizardData;
    using R = WizardReason;
    using F = WizardFormat;
    using P = WizardPerformance;
    // Rows are written data, reason, format, performance, but the answers handed to
    // ChooseScanModes are built as reason, format, data, performance. Example: All, Deleted, Speed
    // gives Default with no good mode, while the same answers with Quality give Deep then Default.
    const ChoiceCase cases[] = {
        {D::Pictures, R::Formatted, F::Same, P::Speed, kModeSmart, kModeDeep},
        {D::Pictures, R::Formatted, F::Changed, P::Speed, kModeSmart, kModeRaw},
        {D::Pictures, R::Formatted, F::Unknown, P::Quality, kModeSmart, kModeRaw},
        {D::Pictures, R::Damaged, F::None, P::Balanced, kModeSmart, kModeDeep},
        {D::Pictures, R::Deleted, F::None, P::Speed, kModeSmart, kModeDefault},
        {D::Pictures, R::Unknown, F::None, P::Quality, kModeSmart, kModeDefault},
        {D::MsOffice, R::Formatted, F::Same, P::Speed, kModeSmart, kModeDeep},
        {D::Archives, R::Formatted, F::Changed, P::Quality, kModeSmart, kModeRaw},
        {D::OpenOffice, R::Damaged, F::None, P::Speed, kModeSmart, kModeDeep},
        {D::OtherDocuments, R::Deleted, F::None, P::Speed, kModeDefault, kModeSmart},
        {D::Archives, R::Unknown, F::None, P::Quality, kModeSmart, kModeDefault},
        {D::MsOffice, R::Deleted, F::None, P::Balanced, kModeSmart, kModeDefault},
        {D::All, R::Formatted, F::Same, P::Speed, kModeDeep, kModeSmart},
        {D::All, R::Formatted, F::Unknown, P::Speed, kModeRaw, kModeSmart},
        {D::All, R::Damaged, F::None, P::Quality, kModeDeep, kModeSmart},
        {D::All, R::Deleted, F::None, P::Speed, kModeDefault, std::nullopt},
        {D::All, R::Unknown, F::None, P::Speed, kModeDefault, std::nullopt},
        {D::All, R::Deleted, F::None, P::Quality, kModeDeep, kModeDefault},
        {D::All, R::Unknown, F::None, P::Balanced, kModeDeep, kModeDefault},
    };
    for (const ChoiceCase& c : cases) {
        const WizardChoices got = ChooseScanModes({c.reason, c.format, c.data, c.perf});
        // Data and reason go out as integers so a failing row can be found in the table.
        EXPECT_EQ(got.best, c.best) << static_cast<int>(c.data) << "/" << static_cast<int>(c.reason);
        EXPECT_EQ(got.good, c.good) << static_cast<int>(c.data) << "/" << static_cast<int>(c.reason);
    }
}

TEST(WizardRules, ModeSettings) {
    // The settings start with fatOptimization on and nonzero mask and tune, so each ApplyScanMode
    // call shows which fields it sets and which it leaves. The same object is reused below, so
    // later expectations also show what a mode clears from the one before.
    TProgramSettings s;
    s.fatOptimization = true;
    s.smartTypeMask = 7;
    s.deepScanTune = 7;
    const WizardAnswers deleted{WizardReason::Deleted, WizardFormat::None, WizardData::Pictures,
                                WizardPerformance::Quality};
    // DeepScan with Quality sets tune 0 and turns header checking on.
    ApplyScanMode(s, kModeDeep, deleted);
    EXPECT_TRUE(s.deepScan && s.keepFolderStructure && s.restoreTimestamps && s.checkFileHeaders);
    EXPECT_FALSE(s.rawScan || s.smartScan || s.detectExistingFiles);
    EXPECT_EQ(s.deepScanTune, 0);   // quality
    EXPECT_TRUE(s.fatOptimization); // not one of DeepScan's options

    WizardAnswers balanced = deleted;
    balanced.reason = WizardReason::Damaged;
    balanced.data = WizardData::All;
    balanced.performance = WizardPerformance::Balanced;
    // RawScan also turns DeepScan on; with Balanced the tune becomes 3 and header checking goes
    // off.
    ApplyScanMode(s, kModeRaw, balanced);
    EXPECT_TRUE(s.rawScan && s.deepScan && s.detectExistingFiles);
    EXPECT_FALSE(s.checkFileHeaders);
    EXPECT_EQ(s.deepScanTune, 3);

    // SmartScan clears deep, raw and the existing-file detection left on by the RawScan call.
    // OpenOffice data gives the mask 0x7000, while All data (balanced) gives 0xFFFFE.
    ApplyScanMode(
        s, kModeSmart,
        {WizardReason::Deleted, WizardFormat::None, WizardData::OpenOffice, WizardPerformance::Speed});
    EXPECT_TRUE(s.smartScan);
    EXPECT_FALSE(s.deepScan || s.rawScan || s.detectExistingFiles);
    EXPECT_EQ(s.smartTypeMask, 0x7000);
    ApplyScanMode(s, kModeSmart, balanced);
    EXPECT_EQ(s.smartTypeMask, 0xFFFFE);

    // The default mode clears fatOptimization, which DeepScan left alone, and keeps folder
    // structure and timestamps on.
    ApplyScanMode(s, kModeDefault, balanced);
    EXPECT_FALSE(s.deepScan || s.smartScan || s.rawScan || s.fatOptimization || s.checkFileHeaders);
    EXPECT_TRUE(s.keepFolderStructure && s.restoreTimestamps);
}

TEST(WizardRules, FormatPageOnlyAfterFormatted) {
    EXPECT_EQ(NextPage(WizardPage::Reason, WizardReason::Formatted), WizardPage::Format);
    EXPECT_EQ(NextPage(WizardPage::Reason, WizardReason::Deleted), WizardPage::Data);
    EXPECT_EQ(PreviousPage(WizardPage::Data, WizardReason::Formatted), WizardPage::Format);
    EXPECT_EQ(PreviousPage(WizardPage::Data, WizardReason::Deleted), WizardPage::Reason);
    // The whole road forwards and back without the format page.
    WizardPage p = WizardPage::Welcome;
    int steps = 0;
    while (p != WizardPage::Finish && steps < 10) {
        p = NextPage(p, WizardReason::Damaged);
        EXPECT_NE(p, WizardPage::Format);
        ++steps;
    }
    EXPECT_EQ(steps, 5);
    while (p != WizardPage::Welcome && steps < 20) {
        p = PreviousPage(p, WizardReason::Damaged);
        EXPECT_NE(p, WizardPage::Format);
        ++steps;
    }
    EXPECT_EQ(steps, 10);
}

TEST(WizardRules, QueuedFoldersSelectTheirDrives) {
    // The letter compare ignores case: 'c' matches "C:\" and 'D' matches "d:\". A '?' drive
    // matches nothing, even a folder "?".
    const std::vector<std::string> folders{"C:\\Photos\\", "d:\\Work\\"};
    EXPECT_TRUE(DriveHoldsQueuedFolder('c', folders));
    EXPECT_TRUE(DriveHoldsQueuedFolder('D', folders));
    EXPECT_FALSE(DriveHoldsQueuedFolder('e', folders));
    EXPECT_FALSE(DriveHoldsQueuedFolder('?', {"?"}));
}

// --- settings dialog ---------------------------------------------------------------

TEST(SettingsRules, ScanModeBoxes) {
    ScanModeBoxes b;
    // With no box ticked, the label names the default mode.
    EXPECT_EQ(b.LabelMessage(), msg::UsingDefaultScanMode);
    b.ClickSmart(true);
    EXPECT_EQ(b.LabelMessage(), msg::UsingSmartScanMode);
    // The modes are exclusive: ticking Deep clears Smart.
    b.ClickDeep(true);
    EXPECT_FALSE(b.smart);
    EXPECT_EQ(b.LabelMessage(), msg::UsingDeepScanMode);
    b.ClickRaw(true);
    EXPECT_EQ(b.LabelMessage(), msg::UsingRawScanMode);
    // Unticking Deep takes Raw down with it, so the label falls back to the default mode.
    b.ClickDeep(false);
    EXPECT_FALSE(b.raw);
    EXPECT_EQ(b.LabelMessage(), msg::UsingDefaultScanMode);
    // RawScan cannot be on without DeepScan, also when filled from odd settings.
    ScanModeBoxes odd{false, true, false};
    odd.Reconcile();
    EXPECT_FALSE(odd.raw);
}

TEST(SettingsRules, TypeBoxesKeepGroupsInStep) {
    // 0xFFFFE sets bits 1 to 19, every box. Groups follow their types: clearing JPG (bit 1) clears
    // group 0 and All. Archives (group 3) are bits 15 to 18, and group 4 holds bit 19. Apply keeps
    // bits outside the boxes: boxes 0x3E over 0x8008003D keep bit 0 and bit 31, take bits 1 to 5
    // from the boxes and clear bit 19, giving 0x8000003F.
    SmartTypeBoxes b(0xFFFFE);
    EXPECT_TRUE(b.All());
    b.ClickType(1, false); // JPG
    EXPECT_FALSE(b.Group(0));
    EXPECT_FALSE(b.All());
    EXPECT_TRUE(b.Group(1));
    b.ClickType(1, true);
    EXPECT_TRUE(b.Group(0));
    EXPECT_TRUE(b.All());

    b.ClickGroup(3, false); // archives
    for (int bit = 15; bit <= 18; ++bit)
        EXPECT_FALSE(b.Type(bit));
    EXPECT_TRUE(b.Type(14));
    b.ClickAll(false);
    for (int bit = 1; bit <= 19; ++bit)
        EXPECT_FALSE(b.Type(bit));
    b.ClickGroup(4, true);
    EXPECT_TRUE(b.Type(19));
    EXPECT_FALSE(b.All());

    // Bits of types without a box survive OK.
    EXPECT_EQ(SmartTypeBoxes(0x3E).Apply(0x80080001U | 0x3C), 0x8000003FU);
}

TEST(SettingsRules, WorkspaceDrives) {
    test::TempDir dir;
    const fs::path empty = dir.path() / "empty";
    const fs::path used = dir.path() / "used";
    // This root holds only a System Volume Information folder and a zero-byte file, and it counts
    // as holding no data. A missing path does not count.
    fs::create_directories(empty / "System Volume Information");
    std::ofstream(empty / "zero.txt").flush();
    fs::create_directories(used);
    std::ofstream(used / "one.txt") << "x";
    EXPECT_TRUE(RootHoldsNoData(empty));
    EXPECT_FALSE(RootHoldsNoData(used));
    EXPECT_FALSE(RootHoldsNoData(dir.path() / "missing"));

    // Only e qualifies: f's root holds a byte, g is FAT32 (FsType 2), and '?' has no letter. The
    // letter is listed upper case with a colon.
    TDriveInfoArray drives(4);
    drives[0].Letter = 'e';
    drives[0].FsType = 3;
    drives[0].MountPoint = empty.string();
    drives[1].Letter = 'f';
    drives[1].FsType = 3;
    drives[1].MountPoint = used.string();
    drives[2].Letter = 'g';
    drives[2].FsType = 2; // FAT32
    drives[2].MountPoint = empty.string();
    drives[3].Letter = '?';
    drives[3].FsType = 3;
    drives[3].MountPoint = empty.string();
    const auto list =
        WorkspaceDrives(drives, [](const DriveInfo& d) { return RootHoldsNoData(d.MountPoint); });
    EXPECT_EQ(list, std::vector<std::string>{"E:"});
}

// --- filter dialog -----------------------------------------------------------------

TEST(FilterFormRules, LoadShowsNeutralValuesForTestsThatAreOff) {
    TCustomFilter f;
    f.NamePart = "doc";
    f.DateKind = kFilterCreated;
    f.DateFrom = 45000;
    f.SizeMode = kFilterAtMost;
    f.SizeLimit = 100 * 1024;
    f.HideTemporary = true;
    f.HideDamaged = true;
    // When the date test is off, both dates show today's whole day: 46000.75 becomes 46000.
    const double today = 46000.75;
    FilterFormState s = LoadFilterForm(f, today);
    // NameOn, DateOn and SizeOn are left off, so the stored name, date and size stay hidden behind
    // neutral values. The hide flags load either way.
    EXPECT_FALSE(s.NameEnabled() || s.DateEnabled() || s.SizeEnabled());
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.dateKind, 0);
    EXPECT_EQ(s.dateFrom, 46000);
    EXPECT_EQ(s.dateTo, 46000);
    EXPECT_EQ(s.sizeMode, 0);
    EXPECT_EQ(s.sizeKb, 0);
    EXPECT_TRUE(s.hideTemporary);
    EXPECT_TRUE(s.hideDamaged);
    // The hide flags survive a store, and ClearFilterForm resets them.
    EXPECT_TRUE(StoreFilterForm(s).HideDamaged);
    ClearFilterForm(s);
    EXPECT_FALSE(s.hideDamaged);

    // With the tests on, the stored values show: kFilterCreated as date kind 1, kFilterAtMost as
    // size mode 1, and 102400 bytes as 100 KB.
    f.NameOn = f.DateOn = f.SizeOn = true;
    f.DateTo = 45010;
    s = LoadFilterForm(f, today);
    EXPECT_TRUE(s.NameEnabled() && s.DateEnabled() && s.SizeEnabled());
    EXPECT_EQ(s.name, "doc");
    EXPECT_EQ(s.dateKind, 1);
    EXPECT_EQ(s.dateFrom, 45000);
    EXPECT_EQ(s.dateTo, 45010);
    EXPECT_EQ(s.sizeMode, 1);
    EXPECT_EQ(s.sizeKb, 100);
}

TEST(FilterFormRules, StoreAndClear) {
    FilterFormState s;
    s.sizeOn = true;
    s.sizeKb = 100;
    s.sizeMode = 1;
    s.dateOn = true;
    s.dateFrom = 45000.9;
    s.dateTo = 45002.2;
    // Sizes go back as KB times 1024 (100 gives 102400), and size mode 1 becomes kFilterAtMost.
    // Dates drop their fraction rather than round: 45000.9 gives 45000, 45002.2 gives 45002.
    TCustomFilter f = StoreFilterForm(s);
    EXPECT_TRUE(f.On());
    EXPECT_EQ(f.SizeLimit, 102400);
    EXPECT_EQ(f.SizeMode, kFilterAtMost);
    EXPECT_EQ(f.DateFrom, 45000);
    EXPECT_EQ(f.DateTo, 45002);
    ClearFilterForm(s);
    // After a clear, no test is on and the size mode is back at kFilterAtLeast.
    f = StoreFilterForm(s);
    EXPECT_FALSE(f.On());
    EXPECT_EQ(f.SizeMode, kFilterAtLeast);
}

TEST(FilterFormRules, DayTextRoundTrips) {
    // Days are serial numbers counted from day 0, which is 1899-12-30. The leap day checks that
    // parsing the text gives back the same serial.
    const double day = DayToDateTime(2024, 2, 29);
    EXPECT_EQ(FilterDayText(day), "2024-02-29");
    EXPECT_EQ(ParseFilterDay(FilterDayText(day)), day);
    EXPECT_EQ(FilterDayText(DayToDateTime(1980, 1, 1)), "1980-01-01");
    EXPECT_EQ(FilterDayText(0), "1899-12-30");
}

// --- summaries -----------------------------------------------------------------------

TEST(SummaryTexts, CountsByCategoryName) {
    std::vector<TCategoryInfo> cats(3);
    cats[0].Name = "Documents";
    cats[0].Count = 4;
    cats[1].Name = "Photos and Images";
    cats[1].Count = 3;
    cats[2].Name = "Uncategorized Files";
    cats[2].Count = 2;
    // Categories are told apart by name, and the file total is passed on its own. In both calls
    // misc equals the total less photos and docs: 9-3-4=2, and 5-0-0=5 even though the one
    // category counts 2.
    const ScanSummaryCounts c = CountScanSummary(cats, 9);
    EXPECT_EQ(c.docs, 4);
    EXPECT_EQ(c.photos, 3);
    EXPECT_EQ(c.misc, 2);
    Texts texts;
    EXPECT_EQ(ScanSummaryText(texts, c),
              "Successfully found <b>9</b> files. <b>3</b> are PHOTO related files.<br><b>4</b> are "
              "DOCUMENT related files. <b>2</b> are miscellaneous files.");

    const ScanSummaryCounts only = CountScanSummary({cats[2]}, 5);
    EXPECT_EQ(only.photos + only.docs, 0);
    EXPECT_EQ(only.misc, 5);
    // Only a count of 1 takes the singular; 0 takes the plural.
    EXPECT_EQ(DeletedFilesWord(texts, 1), "deleted file");
    EXPECT_EQ(DeletedFilesWord(texts, 0), "deleted files");
    EXPECT_EQ(SelectedFilesWord(texts, 2), "selected files");
    // rfind from position 0 returning 0 means the recovery text starts with the button sentence.
    EXPECT_EQ(RecoverySummaryText(texts).rfind("Click the <b>\"View Your Files Now!\"</b> button", 0), 0U);
}

} // namespace
} // namespace dorvane
