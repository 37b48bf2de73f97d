/*
 * Keeps one reader per source kind, in a table indexed by the source number with slot 0 unused,
 * and hands each record to the reader of its Source.
 */
#include "engine/DataReaders.h"

#include <exception>
#include <utility>

#include "base/MessageIds.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

void DataReaders::Register(std::uint8_t source, DataReader reader) {
    // Registering again for the same source replaces the earlier reader.
    if (source >= 1 && source <= kMaxSource) readers_[source] = std::move(reader);
}

bool DataReaders::Has(std::uint8_t source) const {
    return source >= 1 && source <= kMaxSource && static_cast<bool>(readers_[source]);
}

ReadResult DataReaders::Read(ScanContext& ctx, const FileInfo& record, DataSink& sink, bool recovery) const {
    // Through Has, an empty function in the slot also counts as unsupported.
    if (!Has(record.Source)) return kReadUnsupported;
    // The readers' one boundary: a reader that raises is a read error, with its text logged.
    try {
        return readers_[record.Source](ctx, record, sink, recovery);
    } catch (const std::exception& e) {
        ctx.Log(ctx.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
    } catch (...) {
        ctx.Log(ctx.Msg(msg::ErrorWithText, ctx.Msg(msg::UnknownException)), LogKind::Error);
    }
    return kReadVolumeError;
}

} // namespace dorvane
