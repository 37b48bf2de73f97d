#pragma once
// Which reader brings back a found file's bytes, by the record's source kind. The
// analysers register their readers (FAT, NTFS, cluster scan, carving); recovery and
// preview both read through Read().

#include <array>
#include <cstdint>
#include <functional>

#include "core/DataSink.h"
#include "core/ReadResult.h"

namespace dorvane {

class Session;
struct FileInfo;

// Writes the record's data into sink from its start; recovery is false for a preview.
// Returns a ReadResult code.
using DataReader = std::function<int(Session&, const FileInfo&, DataSink&, bool recovery)>;

class DataReaders {
  public:
    static constexpr std::uint8_t kMaxSource = 6;

    // Sources outside 1..kMaxSource are ignored.
    void Register(std::uint8_t source, DataReader reader);
    bool Has(std::uint8_t source) const;

    // Makes the record's drive current and runs its reader: kReadUnsupported when there
    // is none, kReadDiskOpen when its drive has left the list. A reader that throws
    // counts as a read error.
    int Read(Session& session, const FileInfo& record, DataSink& sink, bool recovery) const;

  private:
    std::array<DataReader, kMaxSource + 1> readers_{};
};

} // namespace dorvane
