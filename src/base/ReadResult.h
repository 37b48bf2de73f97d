#pragma once
// Outcome of reading one found file, shared by every data reader, by recovery and by
// the preview. The numbers are fixed: each has its own log line. A result cannot be
// dropped unlooked-at.

namespace dorvane {

enum [[nodiscard]] ReadResult : int{
    kReadOk = 0,
    kReadStopped = 1,      // the user asked to stop
    kReadNoMft = 2,        // the volume's file table cannot be loaded
    kReadWriteFailed = 3,  // the output could not take all bytes (disk full)
    kReadCreateFailed = 4, // the output folder or file could not be created
    kReadUnsupported = 5,  // no reader for the record's source
    kReadVolumeError = 6,  // reading the volume failed
    kReadEncrypted = 7,    // encrypted file that cannot be restored
    kReadDiskOpen = 8,     // the volume cannot be opened
    kReadRecordNotFound = 9,
    kReadDataNotFound = 10,
    kReadRecordBroken = 11,
    kReadCompressedCorrupt = 12,
    kReadNoNtdll = 13, // never happens here; kept for the numbering
    kReadCompressionUnsupported = 14,
    kReadInconsistent = 15, // the data read contradicts itself
    kReadEfsRawSaved = 16,  // an encrypted file written as its raw import stream, not decrypted
};

} // namespace dorvane
