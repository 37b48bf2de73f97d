#pragma once
// The found files of a scan as a table, JSON or CSV on stdout.

#include <cstdio>
#include <string>

namespace dorvane {
class FileTypeTable;
class Session;
} // namespace dorvane

namespace dorvane::cli {

enum class OutputFormat { Table, Json, Csv };

// Prints the rows of the catalogue's current view, JSON and CSV with each file's categories
// and type group from table (the catalogue classified by it); returns how many were printed.
std::size_t PrintFoundFiles(Session& session, const FileTypeTable& table, OutputFormat format,
                            std::FILE* out = stdout);

} // namespace dorvane::cli
