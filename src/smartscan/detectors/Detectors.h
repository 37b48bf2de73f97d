/*
 * Each detect and measure takes the same context, stream and start position, and typeId names the
 * variant where a family shares code. A detect is handed the sector read at start, and its measure
 * sizes the file once it matches.
 */
#pragma once
// The detect and measure operations of every carved format, one family per source file.
// Registered through RegisterStandardDetectors; tests and fuzz targets call them directly.

#include "smartscan/SmartFilter.h"

namespace dorvane::carve {

bool DetectJpeg(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                std::int32_t typeId);
// An empty Measurement means no file. A found one is built as {length, bytes the file begins
// before start, true}.
Measurement MeasureJpeg(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectBmp(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasureBmp(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectPng(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasurePng(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectGif(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasureGif(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectTiff(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                std::int32_t typeId);
Measurement MeasureTiff(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
// DOC, XLS, PPT
bool DetectCompoundFile(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                        std::int32_t typeId);
// Leaves its sector lists in cx.tableSectors and cx.sortedSectors. typeId plays no part here, only
// in the detect's stream-name check.
Measurement MeasureCompoundFile(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                std::int32_t typeId);
// DOCX, XLSX, PPTX
bool DetectOfficeOpenXml(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                         std::int32_t typeId);
// Answers only from cx.officeOpenXml, which DetectOfficeOpenXml fills. It must therefore follow
// that detect at the same stream and start, or it reports no file.
Measurement MeasureOfficeOpenXml(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                 std::int32_t typeId);
// ODT, ODS, ODP
bool DetectOpenDocument(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                        std::int32_t typeId);
// The same order holds here, through cx.openDocument.
Measurement MeasureOpenDocument(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                std::int32_t typeId);
bool DetectZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
// For an end record at chunk offset 100 whose directory offset plus size is 1100, the file begins
// 1000 bytes before start.
Measurement MeasureZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectArj(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasureArj(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectRar(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasureRar(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectSevenZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                    std::int32_t typeId);
// Length is the 64-bit fields at 12 and 20 plus 32. Nothing past the 4 KiB header read is checked.
Measurement MeasureSevenZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);
bool DetectPdf(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
               std::int32_t typeId);
Measurement MeasurePdf(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t typeId);

} // namespace dorvane::carve
