// Decisions of the window that need no widgets: button pictures, drive texts, column
// widths, folder trees, check ranges and the one-off scan options.

#include <QTest>

#include "app/Session.h"
#include "engine/ProgramSettings.h"
#include "smartscan/TypeMask.h"
#include "ui/DriveNodeText.h"
#include "ui/FolderNodes.h"
#include "ui/ListClicks.h"
#include "ui/ListColumns.h"
#include "ui/OneOffScan.h"
#include "ui/StepButtonState.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

// Each private slot is one QTest case. The suite checks plain functions and the Catalogue without
// creating a single widget.
class RulesTest final : public QObject {
    Q_OBJECT
  private slots:
    // Table for stepStates. Each row gives the picture shown now, the state asked for and the
    // picture expected, and is named after the move it stands for.
    void stepStates_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("shown");
        QTest::newRow("stop while hovering normal") << 3 << 0 << 1;
        QTest::newRow("stop while hovering results") << 5 << 0 << 1;
        QTest::newRow("stop while hovering stop") << 1 << 0 << 0;
        QTest::newRow("normal while hovering stop") << 1 << 2 << 3;
        // A hovered picture (5) asked to become 2 is expected to show 3, so the hover carries over
        // to the new state. In "not hovered" (2 asked to become 4), 4 comes back unchanged.
        QTest::newRow("normal while hovering results") << 5 << 2 << 3;
        QTest::newRow("results while hovering normal") << 3 << 4 << 5;
        QTest::newRow("results while hovering stop") << 1 << 4 << 5;
        // Asking for state 6 drops the hover: 6 is shown even from 3.
        QTest::newRow("disabled stays disabled") << 3 << 6 << 6;
        QTest::newRow("not hovered") << 2 << 4 << 4;
    }
    void stepStates() {
        QFETCH(int, current);
        QFETCH(int, wanted);
        QFETCH(int, shown);
        QCOMPARE(StepSet(current, wanted), shown);
    }

    void stepHover() {
        QCOMPARE(StepEnter(kStepNormal), 3);
        QCOMPARE(StepLeave(3), kStepNormal);
        // Disabled ignores the mouse; leaving an unhovered state changes nothing.
        QCOMPARE(StepEnter(kStepDisabled), kStepDisabled);
        QCOMPARE(StepLeave(kStepDisabled), kStepDisabled);
        QCOMPARE(StepLeave(kStepResults), kStepResults);
        QCOMPARE(StepEnter(StepEnter(kStepStop)), 1); // a second enter does not go on to 2
    }

    void driveSizes() {
        Session s;
        // Below 1000 MB the size stays in MB with two decimals. From 1000 on it is divided by
        // 1024, so 1000 gives 1000 / 1024 ≈ 0.977, shown as 0.98 GB.
        QCOMPARE(DriveSizeText(999, s.texts), std::string(" (999.00 MB)"));
        QCOMPARE(DriveSizeText(1024, s.texts), std::string(" (1.00 GB)"));
        QCOMPARE(DriveSizeText(1000, s.texts), std::string(" (0.98 GB)"));
        DriveInfo d;
        d.Caption = "D:\\";
        d.DeviceName = "/dev/sdb1";
        d.Label = "USB";
        d.SizeMB = 7629.39;
        // 7629.39 / 1024 ≈ 7.4506, shown as 7.45 GB. The device path is cut to its last part,
        // sdb1, and put in brackets with the label after the caption.
        QCOMPARE(DriveNodeText(d, s.texts), std::string("D:\\ [sdb1 USB] (7.45 GB)"));
    }

    void fillColumn() {
        // The seven named widths add up to 885, which the fill-column cases below are measured
        // against.
        const std::array<int, kColFill> named{200, 200, 75, 75, 110, 115, 110};
        // 1000 − 885 = 115. Passing true takes 20 more off, giving 95. With 500 the negative rest
        // is held at 0.
        QCOMPARE(FillColumnWidth(1000, named, false), 115);
        QCOMPARE(FillColumnWidth(1000, named, true), 95);
        QCOMPARE(FillColumnWidth(500, named, true), 0);
        // A stored width of 0 falls back to the default given, one under kMinNameWidth is raised
        // to it, and any other is kept.
        QCOMPARE(StoredColumnWidth(0, 200), 200);
        QCOMPARE(StoredColumnWidth(30, 200), kMinNameWidth);
        QCOMPARE(StoredColumnWidth(150, 200), 150);
    }

    void folderNodes() {
        auto folder = [](std::int32_t id, std::int32_t parent, const char* name) {
            FolderInfo f;
            f.Id = id;
            f.ParentId = parent;
            f.Name = name;
            return f;
        };
        // Sorted by parent: 6 and 7 under the root, 8 under 6, 9 under a missing 40, and
        // 10 and 11 each other's parent.
        std::vector<FolderInfo> t{folder(6, 5, "Docs"),    folder(7, 5, "Photos"),  folder(8, 6, "Old"),
                                  folder(11, 10, "LoopA"), folder(10, 11, "LoopB"), folder(9, 40, "Orphan")};
        // Three nodes are expected: Docs first and Old third, with Old's parent being node index 0
        // (the Docs node), not a folder id. The orphan and the two loop entries give no node.
        const auto nodes = BuildFolderNodes(t);
        QCOMPARE(nodes.size(), std::size_t{3});
        QCOMPARE(t[nodes[0].entry].Name, std::string("Docs"));
        QCOMPARE(nodes[0].parent, FolderNode::kNoParent);
        QCOMPARE(t[nodes[2].entry].Name, std::string("Old"));
        QCOMPARE(nodes[2].parent, std::size_t{0});
        // A folder that names itself as its parent is placed once.
        std::vector<FolderInfo> self{folder(6, 5, "A"), folder(7, 6, "B"), folder(6, 6, "A again")};
        // Sorting by parent id gives A, B, "A again"; stable_sort keeps B ahead of "A again", as
        // both have parent 6.
        std::stable_sort(self.begin(), self.end(),
                         [](const FolderInfo& a, const FolderInfo& b) { return a.ParentId < b.ParentId; });
        // Only a bound is checked: the duplicate id 6 must not make the entries yield more nodes
        // than there are entries.
        QVERIFY(BuildFolderNodes(self).size() <= self.size());
    }

    void shiftClickRanges() {
        Session s;
        Catalogue& c = s.catalogue;
        // Six files of 100, 200, …, 600 bytes (2100 in all), all under the same parent on drive c.
        for (int i = 0; i < 6; ++i) {
            FileInfo& f = c.AddFoundFile(0, 'c');
            f.Name = "f" + std::to_string(i);
            f.Size = 100 * (i + 1);
            f.ParentId = 5;
            // Each record is filled in between AddFoundFile and CommitFoundFile.
            c.CommitFoundFile();
        }
        DriveInfo d;
        d.Letter = 'c';
        s.drives.push_back(d);
        // A drive with the files' letter 'c' is in the list passed here, and the view then holds
        // all six rows.
        c.BuildView(0, 0, 0, s.drives);
        QCOMPARE(c.ViewRows().size(), std::size_t{6});
        // No row clicked before: Shift on row 3 sets rows 0..3.
        const RowSpan span = ClickRow(c, 3, std::nullopt, true);
        // ClickRow's third argument is the previously clicked row and its last argument says
        // Shift. With nullopt the span starts at row 0.
        QCOMPARE(span.first, std::size_t{0});
        QCOMPARE(span.last, std::size_t{3});
        QCOMPARE(c.SelectedBytes(), std::int64_t{100 + 200 + 300 + 400});
        // A plain click on row 5, then Shift back to row 4: only row 4 changes state.
        ClickRow(c, 5, 3, false);
        // The plain click on row 5 adds only that row: 1000 + 600.
        QCOMPARE(c.SelectedBytes(), std::int64_t{1000 + 600});
        ClickRow(c, 4, 5, true);
        // Shift from 5 to 4 covers rows 4..5. Row 5 is already checked, so only row 4's 500 bytes
        // are added, reaching the full 2100.
        QCOMPARE(c.SelectedBytes(), std::int64_t{2100});
        QVERIFY(c.AllRowsSelected());
        // Shift-unchecking from row 1 back to row 4 clears 1..4 and leaves 0 and 5.
        ClickRow(c, 1, 4, true);
        // The span takes the state the clicked row turns to. Row 1 was checked, so rows 1..4 (200
        // + 300 + 400 + 500) are cleared.
        QCOMPARE(c.SelectedBytes(), std::int64_t{100 + 600});
    }

    void oneOffScans() {
        TProgramSettings s;
        s.rawScan = true;
        s.detectZeroSizedFiles = true;
        s.smartTypeMask = 2;
        // DeepScan sets its own options on and the others off, whatever was set before. The raw
        // scan, zero-size detection and type mask 2 set above are all replaced.
        ApplyOneOffOptions(s, OneOffKind::DeepScan);
        QVERIFY(s.deepScan && s.keepFolderStructure && s.checkFileHeaders && s.restoreTimestamps &&
                !s.smartScan && !s.rawScan && !s.detectZeroSizedFiles && !s.detectExistingFiles &&
                !s.efsRestore && !s.fatOptimization);
        QCOMPARE(s.deepScanTune, 7);
        QCOMPARE(static_cast<std::uint32_t>(s.smartTypeMask), kMaskAllTypes);
        // Applied to the same settings after DeepScan, SmartScan turns the deep-scan options back
        // off. Each kind sets its flags rather than adding to the last one.
        ApplyOneOffOptions(s, OneOffKind::SmartScan);
        QVERIFY(s.smartScan && s.detectExistingFiles && s.restoreTimestamps && !s.deepScan &&
                !s.keepFolderStructure && !s.checkFileHeaders);
    }
};

} // namespace

// Declared in ui_tests.h so a runner can reach this class, which stays in an anonymous namespace.
// Each call builds a new object.
QObject* MakeRulesTest() {
    return new RulesTest;
}

} // namespace dorvane::ui::test

#include "rules_test.moc"
