#pragma once
// A recovery's report in DFXML (Digital Forensics XML): the source images, and for each
// record tried its name and path on the volume, size, the byte runs its data came from
// where they are known, the SHA-256 of the bytes written, the outcome (restored,
// partial or failed) and what the content check found (our own element).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Recovery.h"

namespace dorvane {
class Session;
struct FileInfo;
} // namespace dorvane

namespace dorvane::cli {

class DfxmlReport {
  public:
    DfxmlReport(); // the run starts now
    // One record tried; FAT times taken as local to utcOffsetSeconds where they go out.
    void Add(const FileInfo& record, const RecoveredFile& result, long utcOffsetSeconds);
    // The whole report as text, the images named from the session's checked drives.
    std::string Text(const Session& session) const;
    // Writes Text to out; false with the reason in error.
    bool Write(std::FILE* out, const Session& session, std::string& error) const;

  private:
    struct Entry {
        std::string filename; // path on the volume, "/"-separated
        std::int64_t filesize = 0;
        bool deleted = true;
        std::int64_t imageOffset = -1; // where its data lies in one piece, when known
        std::string modified, created; // ISO 8601, "" when none
        RecoveredFile result;
    };
    static std::string ByteRuns(const Entry& e, const RecoveredFile& r);

    std::string started_; // ISO 8601, UTC
    std::vector<Entry> entries_;
};

} // namespace dorvane::cli
