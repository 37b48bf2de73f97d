#pragma once
// The found files of a scan as a table, JSON, CSV or a body file for mactime on stdout.
// JSON and CSV give times in ISO 8601: with "Z" where the file system recorded the
// instant (NTFS), without a zone where it recorded only the writer's local time (FAT);
// time_zone says which ("UTC" or "local").

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dorvane {
class FileTypeTable;
class Session;
} // namespace dorvane

namespace dorvane::cli {

enum class OutputFormat { Table, Json, Csv, BodyFile };

// Prints the catalogue's files at rows, JSON and CSV with each file's categories and type
// group from table (the catalogue classified by it); returns how many were printed.
std::size_t PrintFoundFiles(Session& session, const FileTypeTable& table,
                            const std::vector<std::uint32_t>& rows, OutputFormat format,
                            std::FILE* out = stdout);

} // namespace dorvane::cli
