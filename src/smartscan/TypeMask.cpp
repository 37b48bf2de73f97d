/*
 * Maps the group codes that the settings use to 32-bit type masks. It also maps a mask back to the
 * message naming it. TypeMaskText looks the chosen message id up in the given texts.
 */
#include "smartscan/TypeMask.h"

#include "base/MessageIds.h"
#include "base/Texts.h"

namespace dorvane {

std::uint32_t TypeMask(std::int32_t group) {
    switch (group) {
    case 0:
        return kMaskAllTypes;
    case -1:
        return kMaskImages;
    case -2:
        return kMaskArchives;
    case -3:
        return kMaskMsOffice;
    case -4:
        return kMaskOtherDocs;
    case -5:
        return kMaskOpenOffice;
    default:
        return static_cast<std::uint32_t>(group);
    }
}

int TypeMaskTextId(std::uint32_t mask) {
    switch (mask) {
    case kMaskAllTypes:
        return msg::AllSupportedFileTypes;
    case kMaskImages:
        return msg::AllSupportedImageTypes;
    case kMaskArchives:
        return msg::AllSupportedArchiveTypes;
    case kMaskMsOffice:
        return msg::AllSupportedMsOfficeDocs;
    case kMaskOtherDocs:
        return msg::AllOtherSupportedDocs;
    case kMaskOpenOffice:
        return msg::AllSupportedOpenOfficeDocs;
    // Only an exact group mask gets its own name: images plus archives, 0x3E | 0x78000 = 0x7803E,
    // matches no case and reads as mixed.
    default:
        return msg::MaskMixed;
    }
}

std::string TypeMaskText(const Texts& texts, std::uint32_t mask) {
    return texts.Msg(TypeMaskTextId(mask));
}

} // namespace dorvane
