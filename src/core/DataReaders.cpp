/*
 * Dispatches a record to the reader registered under its Source, held directly by index in
 * readers_, so slot 0 is never filled.
 */
#include "core/DataReaders.h"

#include <utility>

#include "core/FileInfo.h"
#include "core/Session.h"

namespace dorvane {

void DataReaders::Register(std::uint8_t source, DataReader reader) {
    if (source >= 1 && source <= kMaxSource) readers_[source] = std::move(reader);
}

bool DataReaders::Has(std::uint8_t source) const {
    return source >= 1 && source <= kMaxSource && static_cast<bool>(readers_[source]);
}

int DataReaders::Read(Session& session, const FileInfo& record, DataSink& sink, bool recovery) const {
    if (!Has(record.Source)) return kReadUnsupported;
    // A drive removed while its records were checked: nothing to open any more.
    if (record.DriveIndex >= session.drives.size()) return kReadDiskOpen;
    // Set before the call so the reader works on the record's drive; it stays set afterwards.
    session.currentDrive = record.DriveIndex;
    try {
        return readers_[record.Source](session, record, sink, recovery);
    } catch (...) {
        return kReadVolumeError;
    }
}

} // namespace dorvane
