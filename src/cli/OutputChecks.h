#pragma once
// What recover writes, checked before the long scan: the target folder exists or can be
// made, is a folder and can be written; the report is a new file; neither is, or lies in,
// a source being read. Each prints one clear line when it refuses.

#include <cstdio>
#include <memory>
#include <string>

namespace dorvane {
class SourceGuard;
}

namespace dorvane::cli {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using OutputStream = std::unique_ptr<std::FILE, FileCloser>;

// False after saying why out cannot take the recovered files.
bool CheckTargetFolder(const std::string& out, const SourceGuard& guard);

// Creates the report file, never replacing one that exists; null after saying why.
OutputStream CreateReportFile(const std::string& path, const SourceGuard& guard);

} // namespace dorvane::cli
