// Reading a found FAT file's bytes: where the chain is followed, where it reads on, and
// the result codes.

#include <gtest/gtest.h>

#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

const FileInfo* Find(Session& s, const std::string& name) {
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        if (s.catalogue.At(i).Name == name) return &s.catalogue.At(i);
    return nullptr;
}

std::string Sha(const test::ManifestRow* r) {
    return r ? r->sha256 : std::string();
}

const test::ManifestRow* Row(const std::vector<test::ManifestRow>& m, const std::string& path) {
    for (const test::ManifestRow& r : m)
        if (r.path == path) return &r;
    return nullptr;
}

// A sink that raises the stop request as soon as it gets bytes.
class StoppingSink final : public DataSink {
  public:
    explicit StoppingSink(Session& s) : session_(s) {}
    bool Write(const void*, std::size_t n) override {
        written_ += static_cast<std::int64_t>(n);
        session_.stopRequest = true;
        return true;
    }
    std::int64_t Written() const override { return written_; }

  private:
    Session& session_;
    std::int64_t written_ = 0;
};

TEST(FatData, ReusedFirstClusterFollowsTheLiveChain) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    const std::vector<test::ManifestRow> m = test::LoadManifest("fat16");
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    // Its first two clusters went to "replacement two.txt", which the table still links.
    const FileInfo* f = Find(s, "Overwritten partly.txt");
    ASSERT_NE(f, nullptr);
    test::VectorSink sink;
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, sink, true), 0);
    ASSERT_EQ(sink.Written(), f->Size);
    const test::ManifestRow* replacement = Row(m, "/Newer/replacement two.txt");
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(test::Sha256Hex(sink.bytes.substr(0, static_cast<std::size_t>(replacement->size))),
              Sha(replacement));
}

TEST(FatData, ResultCodes) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    const FileInfo* f = Find(s, "Meeting minutes January.txt"); // 9000 bytes
    ASSERT_NE(f, nullptr);

    test::VectorSink full(100);
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, full, true), 3);

    StoppingSink stopping(s);
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, stopping, true), 1);
    EXPECT_EQ(stopping.Written(), 2048); // one cluster, then the stop
    s.stopRequest = false;
}

TEST(FatData, ClustersPastACutEndTheReadWithAReadError) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    const std::vector<test::ManifestRow> m = test::LoadManifest("fat16");
    // holiday.jpg lies in clusters 160-175: cut the image after cluster 167.
    img.Truncate(img.ClusterOffset(168));
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    const FileInfo* f = Find(s, "_oliday.jpg");
    ASSERT_NE(f, nullptr);
    test::VectorSink sink;
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, sink, true), 6);
    // What the image holds, and no zeros for what it lost.
    const std::size_t kept = 8 * 2048;
    ASSERT_EQ(sink.Written(), static_cast<std::int64_t>(kept));
    EXPECT_EQ(f->Condition, 50);

    // The same file whole, for its first eight clusters.
    test::FatTestImage whole;
    ASSERT_TRUE(whole.Load("fat16"));
    Session& s2 = whole.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s2)), 1);
    const FileInfo* g = Find(s2, "_oliday.jpg");
    ASSERT_NE(g, nullptr);
    test::VectorSink ref;
    EXPECT_EQ(ReadFatFileData(test::Ctx(s2), *g, ref, true), 0);
    EXPECT_EQ(test::Sha256Hex(ref.bytes), Sha(Row(m, "/Photos/holiday.jpg")));
    EXPECT_EQ(sink.bytes.substr(0, kept), ref.bytes.substr(0, kept));
}

} // namespace
} // namespace dorvane
