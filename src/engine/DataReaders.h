#pragma once
// Which reader brings back a found file's bytes, by the record's source kind. The
// analysers register their readers (FAT, NTFS, cluster scan, carving); recovery and
// preview both read through Read().

#include <array>
#include <cstdint>
#include <functional>

#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"

namespace dorvane {

class ScanContext;

// Writes the record's data into sink from its start; recovery is false for a preview.
// ctx is built for the record's drive.
using DataReader = std::function<ReadResult(ScanContext& ctx, const FileInfo&, DataSink&, bool recovery)>;

class DataReaders {
  public:
    static constexpr std::uint8_t kMaxSource = kSourceCarved;

    // Sources outside 1..kMaxSource are ignored.
    void Register(std::uint8_t source, DataReader reader);
    bool Has(std::uint8_t source) const;

    // Runs the record's reader over ctx (its drive): kReadUnsupported when there is none.
    // A reader that throws counts as a read error; its text goes to ctx's log.
    ReadResult Read(ScanContext& ctx, const FileInfo& record, DataSink& sink, bool recovery) const;

  private:
    std::array<DataReader, kMaxSource + 1> readers_{};
};

} // namespace dorvane
