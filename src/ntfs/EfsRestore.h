#pragma once
// Encrypted NTFS files: how a record shows it is one, and what their readers do with
// them. The system that decrypts them imports a raw backup stream through an interface
// this platform does not have; what can be kept here is that stream itself, the $EFS key
// material with the ciphertext, for the owner to import where the interface exists.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ByteReader.h"
#include "base/ReadResult.h"

namespace dorvane {

class ClusterSource;
class DataSink;
class ScanContext;
struct DataStream;

// The record holds an $EFS stream (type 0x100 named "$EFS"), itself or, by its resident
// attribute list, in an extension record.
bool HoldsEfsStream(const ByteReader& record);

// The system's raw import of an encrypted file: with "efs" off it ends silently, without a
// workspace drive it says so in the log; both give kReadEncrypted, and so does the missing
// import here.
ReadResult RestoreEncryptedFile(ScanContext& ctx);

// Gives extension record n of the file being read; false when it cannot be had or serves
// another file.
using ExtensionFetch = std::function<bool(std::uint32_t n, std::vector<std::uint8_t>& record)>;

// The reader's part for a file found encrypted. A recovery with "efs" on writes the raw
// import stream ($EFS value and the clusters holding the file, as on disk) into sink and
// returns kReadEfsRawSaved; otherwise, and when the record has no $EFS stream,
// kReadEncrypted. Damage gives the codes of the other NTFS reads.
ReadResult ReadEncryptedFile(ScanContext& ctx, ClusterSource& volume, const DataStream& stream,
                             const ByteReader& record, const ExtensionFetch& fetch, DataSink& sink,
                             bool recovery);

} // namespace dorvane
