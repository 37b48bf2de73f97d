// Fuzzes what the NTFS analysis reads from disk: file records (fix-ups, the attribute
// walk, names, attribute lists, run lists, small files inside a record), LZNT1 units, and whole volumes whose
// MFT records and boot sector come from the input. The first byte picks the mode.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/Session.h"
#include "base/Utf16.h"
#include "engine/DataSink.h"
#include "ntfs/DataStream.h"
#include "ntfs/ExtractTarget.h"
#include "ntfs/Lznt1.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsFolders.h"
#include "ntfs/NtfsVolume.h"
#include "ntfs/ResidentFile.h"
#include "ntfs/RunMap.h"
#include "ntfs/SyntheticNtfs.h"
#include "support/CountingSink.h"

namespace {

using namespace dorvane;

void Record(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> rec(data, data + size);
    ApplyFixups(rec);
    const ByteReader r(rec.data(), rec.size());
    AttributeWalker walk(r);
    RunMap runs;
    std::string text;
    while (auto a = walk.Next()) {
        if (a->NonResident()) {
            runs.AddExtent(*a);
            MapVcn(*a, a->FirstVcn());
            MapVcn(*a, a->LastVcn());
        } else if (a->Type() == ntfs::kAttributeList) {
            ForEachListEntry(a->Value(), [](const AttributeListEntry&) { return true; });
        }
    }
    runs.Finish();
    runs.Map(0);
    FileNameChoice name;
    if (ChooseFileName(r, name)) AppendUtf16Le(name.Name, text);
    ResidentFileRecord small;
    if (small.Read(ByteReader(data, size)) && small.Size() != small.Data().size()) __builtin_trap();
}

void Compressed(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(65536);
    Lznt1Decompress(std::span<const std::uint8_t>(data, size), out);
}

// A valid small volume whose user records (from 16 on), or whose boot sector fields,
// come from the input; then everything a scan and a recovery do with it.
const std::vector<std::uint8_t>& Template() {
    static const std::vector<std::uint8_t> image = [] {
        test::SyntheticNtfs syn(4096, 256, 64);
        test::SynRecord file(1024, 0);
        file.Times(1, 2)
            .FileName(5, u"seed.txt")
            .NonResident(0x80, 0, 3, {{200, 2}, {0, 2}}, 16384, 10000, 1);
        syn.Set(16, file);
        return syn.Build();
    }();
    return image;
}

void Volume(const std::uint8_t* data, std::size_t size, bool boot) {
    // One working copy for every input: only the bytes an input overwrote are put back, so
    // an input costs what it touches, not a whole image.
    static std::vector<std::uint8_t> img = Template();
    const std::size_t at = boot ? 0x0B : test::SyntheticNtfs::kMftCluster * 4096 + 16 * 1024;
    const std::size_t len = std::min(size, boot ? std::size_t{0x48} : img.size() - at);
    std::copy(data, data + len, img.begin() + static_cast<std::ptrdiff_t>(at));
    struct Restore {
        std::size_t at, n;
        ~Restore() {
            const auto from = Template().begin() + static_cast<std::ptrdiff_t>(at);
            std::copy(from, from + static_cast<std::ptrdiff_t>(n),
                      img.begin() + static_cast<std::ptrdiff_t>(at));
        }
    } restore{at, len};
    static Session session; // texts and the catalogue for folder paths
    session.catalogue.ClearCatalogue();
    DriveInfo drive;
    drive.Letter = 'c';
    ScanContext ctx(session.Reporter(), session.stopRequest, session.texts, session.settings,
                    session.catalogue, drive, 0, nullptr);
    NtfsVolume volume(&ctx);
    if (volume.Open(std::make_unique<MemoryBytes>(img), boot) != NtfsOpenResult::Ok) return;
    std::vector<std::uint8_t> bitmap;
    (void)volume.LoadMftBitmap(bitmap);
    (void)volume.LoadVolumeBitmap(bitmap);
    NtfsFolders folders(ctx, volume);
    DataStreamReader reader(volume, RecordFetch::Uncached);
    DataStream stream;
    std::vector<std::uint8_t> rec;
    const std::uint32_t count = std::min<std::uint32_t>(volume.RecordCount(), 64);
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!volume.ReadFileRecord(n, rec, n % 2 == 0)) continue;
        const ByteReader r(rec.data(), rec.size());
        FileNameChoice name;
        if (ChooseFileName(r, name)) folders.BuildFolderPath(name.Parent);
        if (!reader.Collect(n, r, stream)) continue;
        test::CountingSink sink;
        ExtractTarget target(sink, std::min<std::int64_t>(stream.Size, 1 << 20), 16 * 4096,
                             stream.InitializedSize);
        if (WriteDataStream(volume, stream, target) == 0) (void)target.Finish();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    switch (mode) {
    case 0:
        Record(data, size);
        break;
    case 1:
        Compressed(data, size);
        break;
    case 2:
        Volume(data, size, false);
        break;
    default:
        Volume(data, size, true);
        break;
    }
    return 0;
}
