#pragma once
// Raw in-memory images made of the real corpus files: each file at a sector boundary,
// with runs of random bytes, zeros and rejected decoy headers between them, or none.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvane::test {

struct CorpusFile {
    std::string type; // corpus folder: jpeg, docx, 7z, ...
    std::string name;
    std::int32_t typeId = 0;
    std::string sha256;
    std::vector<std::uint8_t> bytes;
};

std::filesystem::path SmartDataDir();
// Every file of data/corpus.tsv; an empty list when the data is missing.
const std::vector<CorpusFile>& Corpus();
std::int32_t TypeIdOfFolder(const std::string& folder);

struct Placement {
    const CorpusFile* file = nullptr;
    std::uint64_t offset = 0;
};

enum class Slack { Zeros, Garbage };

struct CorpusImage {
    std::vector<std::uint8_t> bytes;
    std::vector<Placement> files;
};

// The files in order, with the gaps chosen from seed; slack fills each file's last
// sector behind its end.
CorpusImage BuildCorpusImage(const std::vector<const CorpusFile*>& files, std::uint64_t seed, Slack slack);

// The decoy headers put between files: signatures whose rules reject them.
std::vector<std::vector<std::uint8_t>> DecoySectors();

} // namespace dorvane::test
