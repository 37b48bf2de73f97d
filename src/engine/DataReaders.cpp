#include "engine/DataReaders.h"

#include <utility>

#include "engine/FileInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

void DataReaders::Register(std::uint8_t source, DataReader reader) {
    if (source >= 1 && source <= kMaxSource) readers_[source] = std::move(reader);
}

bool DataReaders::Has(std::uint8_t source) const {
    return source >= 1 && source <= kMaxSource && static_cast<bool>(readers_[source]);
}

ReadResult DataReaders::Read(ScanContext& ctx, const FileInfo& record, DataSink& sink, bool recovery) const {
    if (!Has(record.Source)) return kReadUnsupported;
    try {
        return readers_[record.Source](ctx, record, sink, recovery);
    } catch (...) {
        return kReadVolumeError;
    }
}

} // namespace dorvane
