// The detector registry (order, enabling, extensions, limits) and the type selection.

#include "base/MessageIds.h"
#include "smartscan/MemoryStream.h"
#include "smartscan/SmartRegistry.h"
#include "smartscan/StandardDetectors.h"
#include "smartscan/TypeMask.h"
#include "support/CorpusImage.h"

#include <gtest/gtest.h>

namespace dorvane {
namespace {

// Matches any sector at all, so only the registry's type order and its enabled set decide which
// fake type is reported.
bool Always(CarveContext&, SmartStream&, std::uint64_t, ByteReader, std::int32_t) {
    return true;
}
// The size is 100 plus the type id, so a measurement tells which entry produced it: type 9
// measures 109, as checked below.
Measurement Hundred(CarveContext&, SmartStream&, std::uint64_t, std::int32_t typeId) {
    return {100u + static_cast<std::uint64_t>(typeId), 0, true};
}

// The first extension of each list becomes the reported extension. The longer "ABCD" lets the
// extension test match a name whose suffix is not the first entry.
constexpr std::string_view kAbc[] = {"ABC", "ABCD"};
constexpr std::string_view kXyz[] = {"XYZ"};

// Builds an image-group entry that always detects and measures through the two functions above.
// The first extension doubles as the primary one, which assumes ext is never empty.
TSmartFilterInfo Fake(std::int32_t id, std::span<const std::string_view> ext, std::uint64_t max) {
    return {Always, Hundred, 0, id, max, true, ext.front(), ext, kGroupImages, {}};
}

// Entries come out sorted by typeId (4, 6, 9) although 9 was registered first. DetectAt reports
// the lowest enabled type whose detector matches.
TEST(SmartRegistry, LowerTypeIdWinsWhateverTheRegistrationOrder) {
    SmartRegistry r;
    r.RegisterDetector(Fake(9, kXyz, 1000));
    r.RegisterDetector(Fake(4, kAbc, 2000));
    r.RegisterDetector(Fake(6, kXyz, 3000));
    ASSERT_EQ(r.Entries().size(), 3u);
    EXPECT_EQ(r.Entries()[0].info.typeId, 4);
    EXPECT_EQ(r.Entries()[2].info.typeId, 9);

    CarveContext cx;
    const std::uint8_t sector[512] = {};
    MemoryStream stream(sector);
    DetectResult d = r.DetectAt(cx, stream, 0, ByteReader(sector, 512));
    EXPECT_TRUE(d.matched);
    EXPECT_EQ(d.typeId, 4);
    EXPECT_EQ(d.extension, "ABC");

    // The enable mask is indexed by typeId: bits 6 and 9 turn off type 4. Detection then falls to
    // 6, and measuring 4 fails while 9 still measures 109.
    r.EnableDetectors(1u << 6 | 1u << 9);
    d = r.DetectAt(cx, stream, 0, ByteReader(sector, 512));
    EXPECT_EQ(d.typeId, 6);
    EXPECT_FALSE(r.MeasureAt(cx, stream, 0, 4).valid) << "disabled";
    EXPECT_EQ(r.MeasureAt(cx, stream, 0, 9).size, 109u);
    EXPECT_EQ(r.MaximumSizeOf(4), 2000u) << "limits do not depend on the selection";
    // An unregistered type has no limit and reports 0.
    EXPECT_EQ(r.MaximumSizeOf(5), 0u);

    // An empty mask disables every type: no match, a typeId of -1 and an empty extension.
    r.EnableDetectors(0);
    d = r.DetectAt(cx, stream, 0, ByteReader(sector, 512));
    EXPECT_FALSE(d.matched);
    EXPECT_EQ(d.typeId, -1);
    EXPECT_TRUE(d.extension.empty());
}

// With no mask set, every registered type counts as selected. Only the text after the last dot is
// compared, case-insensitively and against whole extensions. A bare name, a partial suffix ("ab")
// and a trailing dot therefore all fail.
TEST(SmartRegistry, ExtensionsOfEnabledTypesOnly) {
    SmartRegistry r;
    r.RegisterDetector(Fake(4, kAbc, 1));
    r.RegisterDetector(Fake(6, kXyz, 1));
    EXPECT_TRUE(r.HasSelectedExtension("report.abcd"));
    EXPECT_TRUE(r.HasSelectedExtension("x.tar.Xyz"));
    EXPECT_FALSE(r.HasSelectedExtension("abc"));
    EXPECT_FALSE(r.HasSelectedExtension("file.ab"));
    EXPECT_FALSE(r.HasSelectedExtension("file.abc."));
    // Selecting type 6 alone drops the extensions of type 4, whatever their case.
    r.EnableDetectors(1u << 6);
    EXPECT_FALSE(r.HasSelectedExtension("report.ABC"));
    EXPECT_TRUE(r.HasSelectedExtension("report.XYZ"));
}

// The standard set has 19 types numbered 1 to 19 in order. Each type's description id is
// SmartTypeBase plus its id, and each type's bit lies in its own group's mask. The bits together
// equal kMaskAllTypes, which is 0xFFFFE with bit 0 unused.
TEST(SmartRegistry, StandardTypesBelongToTheirGroupMasks) {
    SmartRegistry r;
    RegisterStandardDetectors(r);
    ASSERT_EQ(r.Entries().size(), 19u);
    const std::pair<std::uint8_t, std::uint32_t> groups[] = {{kGroupImages, kMaskImages},
                                                             {kGroupArchives, kMaskArchives},
                                                             {kGroupMsOffice, kMaskMsOffice},
                                                             {kGroupOtherDocs, kMaskOtherDocs},
                                                             {kGroupOpenOffice, kMaskOpenOffice}};
    std::uint32_t all = 0;
    for (std::size_t i = 0; i < r.Entries().size(); ++i) {
        const TSmartFilterInfo& t = r.Entries()[i].info;
        EXPECT_EQ(t.typeId, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(t.descriptionId, msg::SmartTypeBase + t.typeId);
        EXPECT_EQ(t.extension, t.extensions.front());
        std::uint32_t mask = 0;
        for (const auto& [g, m] : groups)
            if (g == t.group) mask = m;
        // Shift binds tighter than &, so this reads bit typeId of the group mask.
        EXPECT_TRUE(mask >> t.typeId & 1) << t.typeId;
        all |= 1u << t.typeId;
    }
    EXPECT_EQ(all, kMaskAllTypes);
    EXPECT_TRUE(r.HasSelectedExtension("a.zipx"));
    EXPECT_TRUE(r.HasSelectedExtension("a.jpeg"));
}

// The first-byte index may only pass over detectors that could not match: the first
// sector of every carved corpus file, with any first byte outside its type's lead bytes,
// is refused by the detector itself.
TEST(SmartRegistry, LeadBytesAreNecessary) {
    SmartRegistry r;
    RegisterStandardDetectors(r);
    CarveContext cx;
    for (const test::CorpusFile& f : test::Corpus()) {
        const TSmartFilterInfo* info = r.Find(f.typeId);
        ASSERT_NE(info, nullptr);
        std::vector<std::uint8_t> bytes = f.bytes;
        MemoryStream stream(bytes);
        const ByteReader first(bytes.data(), std::min<std::size_t>(512, bytes.size()));
        // Types without lead bytes, and corpus files the detector refuses unaltered, give nothing
        // to compare and are skipped.
        if (info->leadBytes.empty() || !info->detect(cx, stream, 0, first, f.typeId)) continue;
        EXPECT_NE(info->leadBytes.find(static_cast<char>(bytes[0])), std::string_view::npos) << f.name;
        for (int b = 0; b < 256; ++b) {
            if (info->leadBytes.find(static_cast<char>(b)) != std::string_view::npos) continue;
            // Only the first byte changes, and the sector reader points into the same vector, so
            // the detector sees the altered byte.
            bytes[0] = static_cast<std::uint8_t>(b);
            EXPECT_FALSE(info->detect(cx, stream, 0, first, f.typeId)) << f.name << " " << b;
        }
    }
}

// Group 0 selects every type, and -1 to -5 select the image, archive, MS Office, other-document
// and OpenOffice masks. For example, -1 gives 0x3E, types 1 to 5. A positive value is taken as a
// mask itself (7 stays 7). An unknown negative value passes through as its 32-bit pattern: -6
// becomes 0xFFFFFFFA.
TEST(SmartTypeMask, GroupsAndTexts) {
    const std::pair<std::int32_t, std::uint32_t> masks[] = {{0, 0xFFFFE}, {-1, 0x3E},      {-2, 0x78000},
                                                            {-3, 0xFC0},  {-4, 0x80000},   {-5, 0x7000},
                                                            {7, 7},       {-6, 0xFFFFFFFA}};
    for (const auto& [group, mask] : masks)
        EXPECT_EQ(TypeMask(group), mask) << group;

    // Only a mask equal to a whole group gets that group's text. A subset (0x3C), the empty mask
    // and masks with bits outside 1..19 (0xFFFFF, 0x1FFFFE) all read as mixed.
    const std::pair<std::uint32_t, int> texts[] = {{0xFFFFE, msg::AllSupportedFileTypes},
                                                   {0x3E, msg::AllSupportedImageTypes},
                                                   {0x78000, msg::AllSupportedArchiveTypes},
                                                   {0xFC0, msg::AllSupportedMsOfficeDocs},
                                                   {0x80000, msg::AllOtherSupportedDocs},
                                                   {0x7000, msg::AllSupportedOpenOfficeDocs},
                                                   {0x3C, msg::MaskMixed},
                                                   {0, msg::MaskMixed},
                                                   {0xFFFFF, msg::MaskMixed},
                                                   {0x1FFFFE, msg::MaskMixed}};
    for (const auto& [mask, id] : texts)
        EXPECT_EQ(TypeMaskTextId(mask), id) << std::hex << mask;
}

} // namespace
} // namespace dorvane
