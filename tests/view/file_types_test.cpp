// The file-type table, classification of found files and the File Types tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Catalogue.h"
#include "engine/FileInfo.h"
#include "base/Texts.h"
#include "view/CustomFilter.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"
#include "view/TypeTree.h"

namespace dorvane {
namespace {

// Loads the table from a default Texts. A failed load is recorded by EXPECT_TRUE, but the table is
// still returned, so a broken built-in text shows up as many later failures rather than as one
// stop.
FileTypeTable BuiltInTable() {
    Texts texts;
    FileTypeTable table;
    EXPECT_TRUE(table.LoadFromTexts(texts));
    return table;
}

// Finds the category through FindCategory, where a negative index means it is absent, then scans
// its groups for an exact Name match. The pointer refers into the table's own category list, so it
// is valid only while that table lives unchanged.
const TCategoryGroup* Entry(const FileTypeTable& t, std::string_view category, std::string_view group) {
    const int c = t.FindCategory(category);
    if (c < 0) return nullptr;
    for (const TCategoryGroup& e : t.Categories()[static_cast<std::size_t>(c)].Groups)
        if (e.Name == group) return &e;
    return nullptr;
}

// These counts pin the built-in text: 6 categories, 71 groups and 125 extensions summed over all
// groups. Any edit to that text must update them.
TEST(FileTypeTable, BuiltInTableHasItsGroupsCategoriesAndNumbers) {
    const FileTypeTable t = BuiltInTable();
    ASSERT_EQ(t.Categories().size(), 6u);
    EXPECT_EQ(t.Categories()[0].Name, "Archives");
    EXPECT_EQ(t.Categories()[4].Name, "Music and Audio");
    EXPECT_EQ(t.Categories()[5].Name, "Uncategorized Files");
    ASSERT_EQ(t.Groups().size(), 71u);
    std::size_t extensions = 0;
    for (const TypeGroup& g : t.Groups())
        extensions += g.extensions.size();
    EXPECT_EQ(extensions, 125u);

    // Referenced groups first in category order, then the rest in document order.
    EXPECT_EQ(t.FindGroup("7-Zip archives"), 0);
    // Groups 0 to 37 are the ones some category names, so the first unreferenced group, AutoCAD
    // Drawing, is 38. The lower-case query that finds group 70, whose entry is named Application,
    // shows that the group lookup ignores case.
    EXPECT_EQ(t.FindGroup("WAVE Multimedia"), 37);
    EXPECT_EQ(t.FindGroup("AutoCAD Drawing"), 38);
    EXPECT_EQ(t.FindGroup("application"), 70);

    const TCategoryGroup* jpeg = Entry(t, "Photos and Images", "JPEG Standard Graphics");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Extensions, ".JPG,.JPEG,");
    EXPECT_EQ(jpeg->ImageIndex, 9);
    // There is no null check here: if the ZIP entry were missing, the dereference would crash the
    // test binary instead of failing an assertion.
    EXPECT_EQ(Entry(t, "Archives", "ZIP/ZIPX compression")->Extensions, ".ZIPX,.ZIP,.JAR,");

    // The 34 entries are the 33 unreferenced groups, 38 to 70, plus the closing Other Files entry,
    // so entry 32 is group 38 + 32 = 70.
    const auto& uncategorized = t.Categories()[5].Groups;
    ASSERT_EQ(uncategorized.size(), 34u);
    EXPECT_EQ(uncategorized.front().Name, "AutoCAD Drawing");
    EXPECT_EQ(uncategorized[32].Name, "Application");
    EXPECT_EQ(uncategorized[32].GroupNo, 70);
    EXPECT_EQ(uncategorized[32].ImageIndex, 67);
    const TCategoryGroup& other = uncategorized.back();
    EXPECT_EQ(other.Name, "Other Files");
    // Other Files is no real group. Its number 0xFFFE gives type code 0xFFFF by the same plus-one
    // rule that takes JPEG from 30 to 31, and its Extensions hold only the separator.
    EXPECT_EQ(other.GroupNo, 0xFFFE);
    EXPECT_EQ(other.ImageIndex, 64);
    EXPECT_EQ(other.Extensions, ",");

    // Name lookups here ignore case, and an unknown category yields an empty optional rather than
    // a code.
    EXPECT_EQ(t.CategoryTypeCode("photos AND images"), 0xFF03u);
    EXPECT_EQ(t.GroupTypeCode("jpeg standard graphics"), 31u); // group 30 + 1
    EXPECT_EQ(t.GroupTypeCode("other files"), 0xFFFFu);
    EXPECT_FALSE(t.CategoryTypeCode("Pictures").has_value());
    // GroupNameOf turns a type code back into a group name, including the Other Files code 0xFFFF.
    EXPECT_EQ(t.GroupNameOf(31), "JPEG Standard Graphics");
    EXPECT_EQ(t.GroupNameOf(0xFFFF), "Other Files");
}

// One inline document covers the loader's cases: element names in any case, exact attribute names,
// repeated and nameless groups and categories, a non-integer image index, and extensions that
// differ only in case.
TEST(FileTypeTable, LoaderRules) {
    FileTypeTable t;
    EXPECT_TRUE(t.Load(R"(<?xml version="1.0"?>
        <FileTypes>
          <!-- element names in any case; attribute names exact -->
          <CATEGORY name="Pictures"><group name="Raw"/><group name="Raw"/><group name="raw"/><group/></CATEGORY>
          <category><group name="Odd"/></category>
          <Group name="RAW" imageindex="x7"><File extension=".nef"/><file extension=".NEF"/><file Extension=".no"/></Group>
          <group name="Odd" imageindex="5"/>
          <group><file extension=".bin"/></group>
        </FileTypes>)"));
    // Referenced groups are numbered in category order: Raw 0, the nameless reference 1, Odd 2.
    // The RAW definition fills group Raw despite its case, .nef and .NEF collapse into one
    // upper-cased extension, and the attribute spelled Extension with a capital E is ignored.
    ASSERT_EQ(t.Groups().size(), 3u);
    EXPECT_EQ(t.Groups()[0].name, "Raw");
    EXPECT_EQ(t.Groups()[0].extensions, std::vector<std::string>{".NEF"});
    EXPECT_EQ(t.Groups()[0].imageIndex, -1);      // not an integer
    EXPECT_EQ(t.Groups()[1].name, "Other Files"); // a group without a name, met first in the category
    EXPECT_EQ(t.Groups()[1].extensions, std::vector<std::string>{".BIN"});
    EXPECT_EQ(t.Groups()[2].name, "Odd"); // no extension: the icon stays 64
    EXPECT_EQ(t.Groups()[2].imageIndex, 64);

    // The nameless category takes the Uncategorized Files name and no further catch-all category
    // follows it, so there are two categories in all.
    ASSERT_EQ(t.Categories().size(), 2u);
    // "Raw" listed once; "raw" differs in case so it is a second entry of the same group.
    const auto& pictures = t.Categories()[0].Groups;
    // The repeated exact "Raw" is listed once and "raw" is listed with GroupNo 0. The nameless
    // reference is not listed under Pictures.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1].Name, "raw");
    EXPECT_EQ(pictures[1].GroupNo, 0);
    EXPECT_EQ(t.Categories()[1].Name, "Uncategorized Files"); // a category without a name
    // The unreferenced "Other Files" group stands in for the loader's own entry.
    const auto& uncategorized = t.Categories()[1].Groups;
    // Here the trailing catch-all entry carries the real group number 1 instead of 0xFFFE.
    ASSERT_EQ(uncategorized.size(), 2u);
    EXPECT_EQ(uncategorized[1].Name, "Other Files");
    EXPECT_EQ(uncategorized[1].GroupNo, 1);
}

// Load reports failure for a cut-off document, yet the table still holds the catch-all category.
// Classification keeps working and sends every file to Other Files with type code 0xFFFF.
TEST(FileTypeTable, DamagedDocumentStillClassifiesIntoOtherFiles) {
    FileTypeTable t;
    EXPECT_FALSE(t.Load("<filetypes><category name=\"A\">"));
    ASSERT_EQ(t.Categories().size(), 1u);
    EXPECT_EQ(t.Categories()[0].Name, "Uncategorized Files");
    FileTypeClassifier classifier(t);
    FileInfo f;
    f.Name = "photo.jpg";
    classifier.Classify(f);
    EXPECT_EQ(f.TypeIndex, 0xFFFF);
    EXPECT_TRUE(f.InCategory(0));
    // Classify also raises Count on the entry it chose, so one call leaves 1.
    EXPECT_EQ(t.Categories()[0].Groups.back().Count, 1);
}

// group is compared with GroupNameOf of the record's TypeIndex; categories lists every category
// whose bit is set, in table order.
struct ClassifyCase {
    const char* name;
    const char* group; // the record's TypeIndex names it
    std::vector<const char*> categories;
};

// ".PEG," occurs inside ".JPG,.JPEG," yet x.PEG goes to Other Files, so an extension must match a
// whole list item. Only the last dot counts, as backup.tar.gz shows. A .wks file lands in every
// category holding .wks, while TypeIndex names one group.
TEST(FileTypeClassifier, ExtensionDecidesGroupAndCategories) {
    FileTypeTable t = BuiltInTable();
    FileTypeClassifier classifier(t);
    const std::vector<ClassifyCase> cases = {
        {"photo.jpeg", "JPEG Standard Graphics", {"Photos and Images"}},
        {"PHOTO.JPG", "JPEG Standard Graphics", {"Photos and Images"}},
        {"notes", "Other Files", {"Uncategorized Files"}},
        {"archive.", "Other Files", {"Uncategorized Files"}},
        {"backup.tar.gz", "GZIP compression", {"Archives"}},
        {"sheet.wks", "MS Works 4 Database", {"Documents", "Uncategorized Files"}},
        {"setup.Exe", "Application", {"Uncategorized Files"}},
        {"x.jpg,", "Other Files", {"Uncategorized Files"}},
        {"x.PEG", "Other Files", {"Uncategorized Files"}},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileInfo f;
        f.Name = c.name;
        // Bit 200 lies outside the six categories; Classify must clear it, as the check at the end
        // of the loop requires.
        f.SetCategory(200); // stale bits go
        classifier.Classify(f);
        EXPECT_EQ(t.GroupNameOf(f.TypeIndex), c.group);
        std::vector<std::string> in;
        // Categories are walked in table order, so the expected lists must be written in that
        // order.
        for (std::size_t n = 0; n < t.Categories().size(); ++n)
            if (f.InCategory(static_cast<unsigned>(n))) in.push_back(t.Categories()[n].Name);
        EXPECT_EQ(in, std::vector<std::string>(c.categories.begin(), c.categories.end()));
        EXPECT_FALSE(f.InCategory(200));
    }
}

// Eight records sit on drive c under one parent, and each test gets a freshly loaded table.
// classifier is declared after table, so it is built from a table that is already loaded.
class ClassifiedCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        DriveInfo c;
        c.Letter = 'c';
        drives.push_back(c);
        // The fields are set on the record that AddFoundFile returns, before CommitFoundFile is
        // called.
        for (const char* name : {"a.jpg", "b.JPEG", "c.wks", "d.wks", "e.txt", "f", "g.mp3", "temp.jpg"}) {
            FileInfo& f = cat.AddFoundFile(0, 'c');
            f.Name = name;
            f.ParentId = 5;
            cat.CommitFoundFile();
        }
    }
    // Maps view positions to record names, in view order.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (std::uint32_t pos : cat.ViewRows())
            names.push_back(cat.At(pos).Name);
        return names;
    }

    Texts texts;
    FileTypeTable table = BuiltInTable();
    FileTypeClassifier classifier{table};
    Catalogue cat;
    TDriveInfoArray drives;
};

TEST_F(ClassifiedCatalogue, TreeShowsCountedNodesSortedByText) {
    // BuildTypeTree is given the classifier and no ClassifyCatalogue call precedes it, yet the
    // nodes carry counts.
    const TypeTreeNode root = BuildTypeTree(classifier, table, cat, texts);
    EXPECT_EQ(root.text, "My Computer");
    EXPECT_EQ(root.data, 0u);
    // Documents 3 is c.wks, d.wks and e.txt; Photos and Images 3 is a.jpg, b.JPEG and temp.jpg;
    // Music and Audio 1 is g.mp3; Uncategorized 3 is c.wks, d.wks and f. Archives holds no file
    // and gets no node.
    std::vector<std::string> top;
    for (const TypeTreeNode& n : root.children)
        top.push_back(n.text);
    // .wks counts twice in "Documents" (Lotus 123) and in "Uncategorized Files".
    EXPECT_EQ(top, (std::vector<std::string>{"Documents (3)", "Music and Audio (1)", "Photos and Images (3)",
                                             "Uncategorized Files (3)"}));
    // A category node is bold, carries its category code as data, and lists its groups sorted by
    // text.
    const TypeTreeNode& docs = root.children[0];
    EXPECT_TRUE(docs.bold);
    EXPECT_EQ(docs.image, 1);
    EXPECT_EQ(docs.data, 0xFF01u);
    ASSERT_EQ(docs.children.size(), 2u);
    EXPECT_EQ(docs.children[0].text, "Lotus 123 (2)");
    EXPECT_EQ(docs.children[1].text, "Text Documents (1)");
    EXPECT_EQ(docs.children[1].image, 43);
    // After sorting, index 3 is Uncategorized Files. Its Other Files child carries the catch-all
    // type code 0xFFFF, and its image 65 differs from the table entry's ImageIndex of 64.
    const TypeTreeNode& other = root.children[3];
    ASSERT_EQ(other.children.size(), 2u);
    EXPECT_EQ(other.children[0].text, "MS Works 4 Database (2)");
    EXPECT_EQ(other.children[1].text, "Other Files (1)");
    EXPECT_EQ(other.children[1].data, 0xFFFFu);
    EXPECT_EQ(other.children[1].image, 65);

    // A second build starts again from zero.
    const TypeTreeNode again = BuildTypeTree(classifier, table, cat, texts);
    EXPECT_EQ(again.children[0].text, "Documents (3)");
}

TEST_F(ClassifiedCatalogue, ViewByCategoryAndGroupWithFilter) {
    // BuildView selects on the classified bits, so the catalogue is classified first. Folder 0 and
    // letter 0 still show files whose ParentId is 5.
    classifier.ClassifyCatalogue(cat);
    cat.BuildView(0, 0, *table.CategoryTypeCode("Photos and Images"), drives);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a.jpg", "b.JPEG", "temp.jpg"}));
    cat.BuildView(0, 0, *table.GroupTypeCode("MS Works 4 Database"), drives);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"c.wks", "d.wks"}));
    // 0xFFFF selects the Other Files group, which holds only f.
    cat.BuildView(0, 0, 0xFFFF, drives);
    EXPECT_EQ(Shown(), std::vector<std::string>{"f"});

    // HideTemporary drops temp.jpg from the filtered view of the same category.
    TCustomFilter filter;
    filter.HideTemporary = true;
    BuildFilteredView(cat, 0, 0, *table.CategoryTypeCode("Photos and Images"), drives, filter);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a.jpg", "b.JPEG"}));
    // The tree counts do not follow the filter.
    const TypeTreeNode root = BuildTypeTree(classifier, table, cat, texts);
    EXPECT_EQ(root.children[2].text, "Photos and Images (3)");
}

} // namespace
} // namespace dorvane
