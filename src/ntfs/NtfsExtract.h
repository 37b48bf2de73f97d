#pragma once
// Writing a found NTFS file's unnamed data stream: the NTFS reader of recovery and
// preview. Results are recovery's: written, stopped, no MFT, target full, read failure,
// encrypted, volume not opened, no record, no data, broken record or run list, corrupt
// compressed unit, and an encrypted file written as its raw import stream.

#include <cstdint>

#include "base/ReadResult.h"

namespace dorvane {

class ScanContext;

class DataSink;
class ExtractTarget;
class ClusterSource;
struct DataStream;
struct FileInfo;

// The reader for found files of the NTFS Default scan (source kind 3): re-opens the
// volume of ctx's drive and writes exactly Size bytes on success. An encrypted file is
// written as its raw import stream only for a recovery (see ReadEncryptedFile).
ReadResult ReadNtfsFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);
ReadResult ExtractNtfsFile(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery = false);

// The stream is not what its records say: an extent is missing, a resident value runs past
// its record, or its size is more than its runs (or, unless sparse or compressed, the
// volume) can hold.
[[nodiscard]] bool StreamDamaged(const DataStream& stream, const ClusterSource& volume);

// Writes a stream's data into target: resident bytes, or the clusters of its runs with
// holes as zeros. In a stream that may be compressed, a hole whose length is not a
// multiple of 16 clusters closes a compression unit: the data clusters just written
// before it are LZNT1 and are replaced by their expansion.
ReadResult WriteDataStream(ClusterSource& volume, const DataStream& stream, ExtractTarget& target);

// Writes file's stream into sink, exactly file.Size bytes on success: refuses encrypted
// and damaged streams, and a read that lost bytes is no success (kReadVolumeError).
ReadResult ExtractStream(ScanContext& ctx, ClusterSource& volume, const DataStream& stream,
                         const FileInfo& file, DataSink& sink);

} // namespace dorvane
