#pragma once
// The found files of a scan as a table, JSON or CSV on stdout.

#include <cstdio>
#include <string>

namespace dorvane {
class Session;
}

namespace dorvane::cli {

enum class OutputFormat { Table, Json, Csv };

// Prints the rows of the current view; returns how many were printed.
std::size_t PrintFoundFiles(Session& session, OutputFormat format, std::FILE* out = stdout);

} // namespace dorvane::cli
