/*
 * Keeps detector registrations in a vector sorted by type id, plus a 256-way index from a sector's
 * first byte to the enabled entries worth asking. Every change to the registrations or to their
 * enabled flags rebuilds that index, so detection walks only the short list for the sector's lead
 * byte. Measuring, size lookup and the extension test scan the vector itself.
 */
#include "smartscan/SmartRegistry.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace dorvane {

void SmartRegistry::RegisterDetector(const TSmartFilterInfo& info) {
    entries_.push_back({info, true});
    // stable_sort keeps registrations that share an id in the order they were added.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const TSmartFilterRec& a, const TSmartFilterRec& b) { return a.info.typeId < b.info.typeId; });
    IndexLeadBytes();
}

void SmartRegistry::EnableDetectors(std::uint32_t mask) {
    for (TSmartFilterRec& r : entries_) {
        const std::int32_t id = r.info.typeId;
        // Ids outside 0..31 have no bit in the mask and stay disabled; mask 0b110 enables ids 1
        // and 2.
        r.enabled = id >= 0 && id < 32 && ((mask >> id) & 1u);
    }
    IndexLeadBytes();
}

void SmartRegistry::IndexLeadBytes() {
    for (auto& list : byLeadByte_)
        list.clear();
    // Index lists store entry positions as uint8_t, so only the first 256 entries can be indexed.
    const std::size_t n = std::min<std::size_t>(entries_.size(), 256);
    for (std::size_t i = 0; i < n; ++i) {
        const TSmartFilterInfo& info = entries_[i].info;
        if (!entries_[i].enabled || !info.detect) continue;
        // An empty leadBytes puts the entry into all 256 lists; "IM" puts it only into the lists
        // for 'I' and 'M'.
        for (int b = 0; b < 256; ++b)
            if (info.leadBytes.empty() || info.leadBytes.find(static_cast<char>(b)) != std::string_view::npos)
                byLeadByte_[static_cast<std::size_t>(b)].push_back(static_cast<std::uint8_t>(i));
    }
}

DetectResult SmartRegistry::DetectAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                     ByteReader sector) const {
    // Disabled entries and entries without a detect function are never in the lists, so they need
    // no check here.
    for (const std::uint8_t i : byLeadByte_[sector.u8(0)]) {
        const TSmartFilterInfo& info = entries_[i].info;
        if (info.detect(cx, stream, start, sector, info.typeId))
            return {true, info.typeId, info.extension, info.skipFile};
    }
    return {};
}

Measurement SmartRegistry::MeasureAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                     std::int32_t typeId) const {
    for (const TSmartFilterRec& r : entries_) {
        if (!r.enabled || r.info.typeId != typeId || !r.info.measure) continue;
        cx.BeginCandidate();
        try {
            // Only the first enabled registration with this id and a measure is tried; exceptions
            // other than bad_alloc reach the caller.
            return r.info.measure(cx, stream, start, typeId);
        } catch (const std::bad_alloc&) {
            return {}; // a measure that cannot finish rejects the candidate
        }
    }
    return {};
}

std::uint64_t SmartRegistry::MaximumSizeOf(std::int32_t typeId) const {
    // Find ignores the enabled flag, so a disabled type still reports its limit.
    const TSmartFilterInfo* info = Find(typeId);
    return info ? info->maximumSize : 0;
}

const TSmartFilterInfo* SmartRegistry::Find(std::int32_t typeId) const {
    for (const TSmartFilterRec& r : entries_)
        if (r.info.typeId == typeId) return &r.info;
    return nullptr;
}

bool SmartRegistry::HasSelectedExtension(std::string_view fileName) const {
    // Only the text after the last dot counts: "a.tar.gz" yields "gz", and a name with no dot
    // never matches.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = fileName.substr(dot + 1);
    auto same = [ext](std::string_view known) {
        return known.size() == ext.size() &&
               std::equal(ext.begin(), ext.end(), known.begin(), [](char a, char b) {
                   // Both sides are upper-cased, so "jpg" matches "JPG"; the unsigned char cast
                   // keeps toupper defined for bytes above 127.
                   return std::toupper(static_cast<unsigned char>(a)) ==
                          std::toupper(static_cast<unsigned char>(b));
               });
    };
    for (const TSmartFilterRec& r : entries_)
        if (r.enabled && std::any_of(r.info.extensions.begin(), r.info.extensions.end(), same)) return true;
    return false;
}

} // namespace dorvane
