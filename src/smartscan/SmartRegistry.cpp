#include "smartscan/SmartRegistry.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace dorvane {

void SmartRegistry::RegisterDetector(const TSmartFilterInfo& info) {
    entries_.push_back({info, true});
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const TSmartFilterRec& a, const TSmartFilterRec& b) { return a.info.typeId < b.info.typeId; });
}

void SmartRegistry::EnableDetectors(std::uint32_t mask) {
    for (TSmartFilterRec& r : entries_) {
        const std::int32_t id = r.info.typeId;
        r.enabled = id >= 0 && id < 32 && ((mask >> id) & 1u);
    }
}

DetectResult SmartRegistry::DetectAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                     ByteReader sector) const {
    for (const TSmartFilterRec& r : entries_) {
        if (!r.enabled || !r.info.detect) continue;
        if (r.info.detect(cx, stream, start, sector, r.info.typeId))
            return {true, r.info.typeId, r.info.extension, r.info.skipFile};
    }
    return {};
}

Measurement SmartRegistry::MeasureAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                     std::int32_t typeId) const {
    for (const TSmartFilterRec& r : entries_) {
        if (!r.enabled || r.info.typeId != typeId || !r.info.measure) continue;
        cx.BeginCandidate();
        try {
            return r.info.measure(cx, stream, start, typeId);
        } catch (const std::bad_alloc&) {
            return {}; // a measure that cannot finish rejects the candidate
        }
    }
    return {};
}

std::uint64_t SmartRegistry::MaximumSizeOf(std::int32_t typeId) const {
    const TSmartFilterInfo* info = Find(typeId);
    return info ? info->maximumSize : 0;
}

const TSmartFilterInfo* SmartRegistry::Find(std::int32_t typeId) const {
    for (const TSmartFilterRec& r : entries_)
        if (r.info.typeId == typeId) return &r.info;
    return nullptr;
}

bool SmartRegistry::HasSelectedExtension(std::string_view fileName) const {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = fileName.substr(dot + 1);
    auto same = [ext](std::string_view known) {
        return known.size() == ext.size() &&
               std::equal(ext.begin(), ext.end(), known.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) ==
                          std::toupper(static_cast<unsigned char>(b));
               });
    };
    for (const TSmartFilterRec& r : entries_)
        if (r.enabled && std::any_of(r.info.extensions.begin(), r.info.extensions.end(), same)) return true;
    return false;
}

} // namespace dorvane
