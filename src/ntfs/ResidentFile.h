#pragma once
// A small file that lives inside its MFT file record, recognised in a 1,024-byte block
// found anywhere on a drive (the signature scan reads records where no MFT points).

#include <array>
#include <cstdint>
#include <string>

#include "base/ByteReader.h"

namespace dorvane {

class ResidentFileRecord {
  public:
    static constexpr std::size_t kRecordBytes = 1024;

    // True when block starts a file record (not a folder, not an extension record) whose
    // fix-ups fit and whose first unnamed $DATA is resident and below 1,024 bytes; the
    // name and the bytes are then those of that file.
    [[nodiscard]] bool Read(ByteReader block);

    const std::string& Name() const { return name_; }
    std::uint64_t Size() const { return data_.size(); }
    // The file's bytes, in this object's copy of the record; valid until the next Read.
    ByteReader Data() const { return data_; }

  private:
    std::array<std::uint8_t, kRecordBytes> record_{};
    std::string name_;
    ByteReader data_;
};

} // namespace dorvane
