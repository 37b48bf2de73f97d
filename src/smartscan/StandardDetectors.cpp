/*
 * Builds the nineteen standard registrations, ids 1 to 19, and adds them to a registry. Each pairs
 * a detect and a measure function with a size limit, an extension list, a group and the set of
 * first bytes its detector accepts; the registry indexes sectors by those bytes. Ids 6 to 8, 9 to
 * 11 and 12 to 14 each share one detect and measure pair and differ only in id and extension, and
 * the functions receive the id as typeId to tell them apart.
 */
#include "smartscan/StandardDetectors.h"

#include "base/MessageIds.h"
#include "smartscan/SmartRegistry.h"
#include "smartscan/detectors/Detectors.h"

#include <array>
#include <string_view>

namespace dorvane {

namespace {

using namespace carve;

// The first name in each list is the extension carved files get; all are upper-case because file
// names are compared upper-cased.
constexpr std::string_view kJpg[] = {"JPG", "JPEG"};
constexpr std::string_view kBmp[] = {"BMP"};
constexpr std::string_view kPng[] = {"PNG"};
constexpr std::string_view kGif[] = {"GIF"};
constexpr std::string_view kTif[] = {"TIF"};
constexpr std::string_view kDoc[] = {"DOC"};
constexpr std::string_view kXls[] = {"XLS"};
constexpr std::string_view kPpt[] = {"PPT"};
constexpr std::string_view kDocx[] = {"DOCX"};
constexpr std::string_view kXlsx[] = {"XLSX"};
constexpr std::string_view kPptx[] = {"PPTX"};
constexpr std::string_view kOdt[] = {"ODT"};
constexpr std::string_view kOds[] = {"ODS"};
constexpr std::string_view kOdp[] = {"ODP"};
constexpr std::string_view kZip[] = {"ZIP", "ZIPX"};
constexpr std::string_view kArj[] = {"ARJ"};
constexpr std::string_view kRar[] = {"RAR"};
constexpr std::string_view k7z[] = {"7Z"};
constexpr std::string_view kPdf[] = {"PDF"};

constexpr std::uint64_t MiB = 0x100000;

// The first bytes each signature test accepts.
constexpr std::string_view kLeadJpeg = "\xFF";
constexpr std::string_view kLeadTiff = "IM";
constexpr std::string_view kLeadCompoundFile = "\xD0";
constexpr std::string_view kLeadPdf = " %-.0123456789DFP"; // a line break first ends the header
// Empty, so the ZIP registration is offered every sector: ZIP archives are recognised by their end
// record rather than by a leading signature.
constexpr std::string_view kAnyLead;

TSmartFilterInfo Type(std::int32_t id, DetectFn detect, MeasureFn measure, std::uint64_t maximum, bool skip,
                      std::span<const std::string_view> extensions, SmartGroup group, std::string_view lead) {
    // descriptionId is the type id offset from msg::SmartTypeBase; extensions must not be empty,
    // because front() supplies the carved extension.
    return {detect, measure, msg::SmartTypeBase + id, id, maximum, skip, extensions.front(), extensions,
            group,  lead};
}

} // namespace

void RegisterStandardDetectors(SmartRegistry& registry) {
    // Ids match type-mask bits 1 to 19, so bit 0 selects nothing here; kNoSizeLimit marks the
    // types without a size cap.
    const std::array<TSmartFilterInfo, 19> types = {
        Type(1, DetectJpeg, MeasureJpeg, 16 * MiB, true, kJpg, kGroupImages, kLeadJpeg),
        Type(2, DetectBmp, MeasureBmp, 32 * MiB, false, kBmp, kGroupImages, "B"),
        Type(3, DetectPng, MeasurePng, 16 * MiB, true, kPng, kGroupImages, "\x89"),
        Type(4, DetectGif, MeasureGif, 8 * MiB, true, kGif, kGroupImages, "G"),
        Type(5, DetectTiff, MeasureTiff, 128 * MiB, false, kTif, kGroupImages, kLeadTiff),
        Type(6, DetectCompoundFile, MeasureCompoundFile, kNoSizeLimit, true, kDoc, kGroupMsOffice,
             kLeadCompoundFile),
        Type(7, DetectCompoundFile, MeasureCompoundFile, kNoSizeLimit, true, kXls, kGroupMsOffice,
             kLeadCompoundFile),
        Type(8, DetectCompoundFile, MeasureCompoundFile, kNoSizeLimit, true, kPpt, kGroupMsOffice,
             kLeadCompoundFile),
        Type(9, DetectOfficeOpenXml, MeasureOfficeOpenXml, 64 * MiB, true, kDocx, kGroupMsOffice, "P"),
        Type(10, DetectOfficeOpenXml, MeasureOfficeOpenXml, 64 * MiB, true, kXlsx, kGroupMsOffice, "P"),
        Type(11, DetectOfficeOpenXml, MeasureOfficeOpenXml, 64 * MiB, true, kPptx, kGroupMsOffice, "P"),
        Type(12, DetectOpenDocument, MeasureOpenDocument, 64 * MiB, true, kOdt, kGroupOpenOffice, "P"),
        Type(13, DetectOpenDocument, MeasureOpenDocument, 64 * MiB, true, kOds, kGroupOpenOffice, "P"),
        Type(14, DetectOpenDocument, MeasureOpenDocument, 64 * MiB, true, kOdp, kGroupOpenOffice, "P"),
        Type(15, DetectZip, MeasureZip, kNoSizeLimit, false, kZip, kGroupArchives, kAnyLead),
        Type(16, DetectArj, MeasureArj, 128 * MiB, true, kArj, kGroupArchives, "\x60"),
        Type(17, DetectRar, MeasureRar, kNoSizeLimit, true, kRar, kGroupArchives, "R"),
        Type(18, DetectSevenZip, MeasureSevenZip, kNoSizeLimit, false, k7z, kGroupArchives, "7"),
        Type(19, DetectPdf, MeasurePdf, 256 * MiB, false, kPdf, kGroupOtherDocs, kLeadPdf),
    };
    // Each call re-sorts and re-indexes the registry, so the result does not depend on the array's
    // order.
    for (const TSmartFilterInfo& t : types)
        registry.RegisterDetector(t);
}

} // namespace dorvane
