// Fuzzes what the cluster scan reads from blocks of unknown origin: MFT records found at
// any position (fix-ups, attribute walks, names, attribute lists, run lists, extension
// records), the folder paths built from their parent ids, and the recovery of the files
// found (encrypted ones as raw streams), with the input as the volume's bytes. The first
// three bytes pick the geometry and the settings.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Session.h"
#include "engine/MemorySink.h"
#include "ntfs/FoundRecords.h"
#include "volume/ByteSource.h"

namespace {

using namespace dorvane;

void Scan(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    static Session session;
    session.catalogue.ClearCatalogue();
    TProgramSettings settings;
    settings.detectExistingFiles = data[0] & 1;
    settings.detectZeroSizedFiles = data[0] & 2;
    settings.efsRestore = data[0] & 4; // encrypted records written as raw streams
    DriveInfo drive;
    drive.Letter = 'c';
    drive.SectorBytes = (data[1] & 1) ? 4096 : 512;
    drive.NtfsSectorsPerCluster = 1u << (data[1] >> 4 & 7);
    drive.RecordBytes = (data[2] & 1) ? 4096 : 1024;
    drive.TotalBytes = static_cast<std::int64_t>(size) * ((data[2] >> 1) + 1);
    drive.TotalSectors = drive.TotalBytes / drive.SectorBytes;
    drive.NtfsClusters = drive.TotalSectors / drive.NtfsSectorsPerCluster;
    auto source = std::make_shared<MemorySource>(std::span<const std::uint8_t>(data + 3, size - 3));
    std::atomic<bool> stop{false};
    NullView view;
    ScanContext ctx(view, stop, session.texts, settings, session.catalogue, drive, 0, source);
    FoundRecords records(ctx);
    records.Start();
    std::size_t handed = 0;
    records.SetHandOn([&](const std::uint8_t*, std::size_t n, std::int64_t) { handed += n; });
    records.ExamineRecordBlock(data + 3, size - 3, 0);
    records.AddOrphanFolders();
    for (std::size_t i = 0; i < session.catalogue.Count(); ++i) {
        FileInfo& f = session.catalogue.At(i);
        records.FinishFile(f);
        MemorySink sink(1 << 20);
        (void)ExtractFoundRecord(ctx, f, sink, true);
    }
    std::string name;
    std::int64_t small = 0;
    std::vector<std::uint8_t> bytes;
    ReadSmallRecordFile(std::span<const std::uint8_t>(data, size), name, small, &bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scan(data, size);
    return 0;
}
