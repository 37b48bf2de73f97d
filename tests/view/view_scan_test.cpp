// Types, filter and preview over a real scan: the FAT12 fixture's deleted files.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/Session.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "support/TestContext.h"
#include "view/CustomFilter.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"
#include "view/HeaderPreviewTarget.h"
#include "view/PreviewMethods.h"
#include "view/PreviewRequest.h"
#include "view/TypeTree.h"

namespace dorvane {
namespace {

// Uppercases ASCII letters only, through AsciiUpper.
std::string Upper(std::string s) {
    for (char& c : s)
        c = AsciiUpper(c);
    return s;
}

// Gives the extension uppercased, with its dot. A dot before the last '/' belongs to a folder, so
// "a.b/c" gives "".
std::string Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? ""
                                                                                   : Upper(path.substr(dot));
}

// A path without the first character of its name, which a deleted FAT entry may have lost.
std::string NameKey(const std::string& path) {
    // For "/DIR/FILE.TXT", slash+2 skips the slash and the name's first character, giving
    // "/DIR/ILE.TXT". With no '/', npos+1 wraps to 0, and the whole path loses its first
    // character.
    const std::size_t slash = path.rfind('/');
    return Upper(path.substr(0, slash + 1) + path.substr(slash + 2));
}

// The last part of a name, which survives a lost first character.
const FileInfo* Named(Session& s, const std::string& tail) {
    // Returns the first catalogue entry whose uppercased name ends with tail, or nullptr if none
    // does.
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const std::string name = Upper(s.catalogue.At(i).Name);
        if (name.size() >= tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), Upper(tail)) == 0)
            return &s.catalogue.At(i);
    }
    return nullptr;
}

class ViewOnFatScan : public ::testing::Test {
  protected:
    // The test is skipped when the fixture image is absent. The scan must report 1 before the type
    // table is filled from the session's texts.
    void SetUp() override {
        LOAD_FAT_FIXTURE_OR_SKIP(img, "fat12");
        manifest = test::LoadManifest("fat12");
        session = &img.Open();
        ASSERT_EQ(FatDefaultScan(test::Ctx(*session)), 1);
        table.LoadFromTexts(session->texts);
    }

    test::FatTestImage img;
    std::vector<test::ManifestRow> manifest;
    Session* session = nullptr;
    FileTypeTable table;
};

TEST_F(ViewOnFatScan, TreeCountsFollowTheDeletedFilesExtensions) {
    // Counts the manifest's deleted, non-empty files that are not folders, per extension; these
    // counts should appear in the tree's labels.
    std::map<std::string, int> byExtension;
    for (const test::ManifestRow& row : manifest)
        if (row.state == "deleted" && !row.Folder() && row.size > 0) ++byExtension[Extension(row.path)];
    ASSERT_EQ(byExtension.size(), 4u); // .TXT, .GIF, .JPG and .SYS (no group: "Other Files")

    FileTypeClassifier classifier(table);
    // Each node's text carries its count in parentheses. The root's children are categories, and
    // their children are type groups.
    const TypeTreeNode root = BuildTypeTree(classifier, table, session->catalogue, session->texts);
    std::map<std::string, std::vector<std::string>> tree;
    for (const TypeTreeNode& cat : root.children)
        for (const TypeTreeNode& group : cat.children)
            tree[cat.text].push_back(group.text);
    // operator[] inserts 0 for an absent extension, so a missing extension reads as "0".
    const auto n = [&](const char* ext) { return std::to_string(byExtension[ext]); };
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Documents (" + n(".TXT") + ")", {"Text Documents (" + n(".TXT") + ")"}},
        {"Photos and Images (" + std::to_string(byExtension[".GIF"] + byExtension[".JPG"]) + ")",
         {"GIF graphics (" + n(".GIF") + ")", "JPEG Standard Graphics (" + n(".JPG") + ")"}},
        {"Uncategorized Files (" + n(".SYS") + ")", {"Other Files (" + n(".SYS") + ")"}},
    };
    // Groups must appear in the same order within each category as in expected.
    EXPECT_EQ(tree, expected);
}

TEST_F(ViewOnFatScan, HidingOverwrittenFilesHidesTheFullyOverwrittenOnes) {
    // Classifying first gives each entry the type code that the Documents filter below selects on.
    FileTypeClassifier(table).ClassifyCatalogue(session->catalogue);
    TCustomFilter filter;
    filter.HideOverwritten = true;
    Catalogue& cat = session->catalogue;
    // View rows are catalogue positions. Names are compared through NameKey because a deleted FAT
    // entry may have lost its first character.
    BuildFilteredView(cat, 0, 0, *table.CategoryTypeCode("Documents"), session->drives, filter);
    std::set<std::string> shown;
    for (std::uint32_t pos : cat.ViewRows())
        shown.insert(NameKey(test::ManifestPath(cat.At(pos))));
    int hidden = 0;
    for (const test::ManifestRow& row : manifest) {
        // A partly overwritten file may have lost its first cluster, which rates it 0 too.
        if (row.state != "deleted" || Extension(row.path) != ".TXT" || row.size == 0 ||
            row.overwritten == "partly")
            continue;
        // Each counted deleted text file must be shown unless it is fully overwritten.
        EXPECT_EQ(shown.count(NameKey(row.path)), row.overwritten == "fully" ? 0u : 1u) << row.path;
        hidden += row.overwritten == "fully";
    }
    // Makes sure the fixture has at least one fully overwritten text file, or the loop above would
    // prove nothing.
    EXPECT_GT(hidden, 0);
}

TEST_F(ViewOnFatScan, PreviewOfTheDeletedPhotoShowsSizeAndCamera) {
    PreviewMethods methods;
    RegisterStandardMethods(methods);
    TPreview preview(methods, session->texts);
    // Gives the preview the entry's content by reading its data from the FAT image.
    const TPreview::ContentReader read = [&](const FileInfo& f, DataSink& sink) {
        return ReadFatFileData(test::Ctx(*session), f, sink, false);
    };
    // The photo is looked up by the end of its name, because the deleted entry may have lost its
    // first character.
    const FileInfo* photo = Named(*session, "oliday.jpg");
    ASSERT_NE(photo, nullptr);
    HeaderPreviewTarget target;
    ASSERT_EQ(preview.PreviewFile(*photo, read, target, 400, false), kPreviewShown);
    EXPECT_EQ(target.Lines(),
              (std::vector<std::string>{"Detected format: JPEG", "Image Dimensions: 480 x 360",
                                        "Date: 2003:12:14 12:01:44", "Camera: Canon Canon PowerShot S40"}));

    // Random bytes named .jpg: no picture method takes them; the hex view does.
    const FileInfo* fake = Named(*session, "ake.jpg");
    ASSERT_NE(fake, nullptr);
    HeaderPreviewTarget hex;
    EXPECT_EQ(preview.PreviewFile(*fake, read, hex, 400, false), kPreviewNoMethod);
    // With the last argument true, the hex view takes the file; 64 lines is the most the hex dump
    // produces.
    ASSERT_EQ(preview.PreviewFile(*fake, read, hex, 400, true), kPreviewShown);
    EXPECT_EQ(hex.Lines().size(), 64u);
}

} // namespace
} // namespace dorvane
