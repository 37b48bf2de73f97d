#pragma once
// The texts of the scan and recovery summaries, from the catalogue and category counts.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

class Texts;
struct TCategoryInfo;

struct ScanSummaryCounts {
    std::int64_t total = 0;
    std::int64_t photos = 0;
    std::int64_t docs = 0;
    std::int64_t misc = 0;
};

// Categories whose name holds "document" count as documents, the others holding
// "photo" as photos (letter case aside); the rest of the total is miscellaneous.
ScanSummaryCounts CountScanSummary(const std::vector<TCategoryInfo>& categories, std::int64_t total);
// The information paragraph, each placeholder filled once.
std::string ScanSummaryText(const Texts& texts, const ScanSummaryCounts& c);
// "deleted file" for exactly one file, else "deleted files".
std::string DeletedFilesWord(const Texts& texts, std::int64_t count);
std::string SelectedFilesWord(const Texts& texts, std::int64_t count);
std::string RecoverySummaryText(const Texts& texts);

} // namespace dorvane
