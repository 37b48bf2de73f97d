/*
 * Loads the corpus files listed in corpus.tsv once per process and lays chosen ones into a
 * synthetic disk image. BuildCorpusImage draws each gap kind, gap length, decoy and garbage slack
 * byte from one generator seeded by its seed. Given the same files, a seed therefore gives the
 * same image. Each decoy comes from a fixed seed of its own, so decoys do not depend on the
 * image's seed.
 */
#include "support/CorpusImage.h"

#include "support/Sha256.h"

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

namespace dorvane::test {

namespace {

// Each byte is bits 32 to 39 of one 64-bit draw.
void Random(std::vector<std::uint8_t>& out, std::size_t n, std::mt19937_64& rng) {
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(rng() >> 32));
}

// Pads head with random bytes seeded by seed to exactly one 512-byte sector, so the same call
// always gives the same sector. head must be at most 512 bytes.
std::vector<std::uint8_t> Sector(std::initializer_list<std::uint8_t> head, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> s(head);
    Random(s, 512 - s.size(), rng);
    return s;
}

} // namespace

std::filesystem::path SmartDataDir() {
    return std::filesystem::path(DORVANE_FIXTURES).parent_path() / "smartscan" / "data";
}

// Any folder not in the table, or an empty name, gets type id 0.
std::int32_t TypeIdOfFolder(const std::string& folder) {
    static const std::map<std::string, std::int32_t> kIds = {
        {"jpeg", 1}, {"bmp", 2},  {"png", 3},   {"gif", 4},   {"tiff", 5}, {"doc", 6},  {"xls", 7},
        {"ppt", 8},  {"docx", 9}, {"xlsx", 10}, {"pptx", 11}, {"odt", 12}, {"ods", 13}, {"odp", 14},
        {"zip", 15}, {"arj", 16}, {"rar", 17},  {"7z", 18},   {"pdf", 19}};
    const auto it = kIds.find(folder);
    return it == kIds.end() ? 0 : it->second;
}

// Splits each tab-separated line into type, name, size and sha256, and reads the bytes from
// corpus/TYPE/NAME. The size column is read but not kept. A file that cannot be opened leaves
// bytes empty. The static lambda runs once, so later calls return the same vector.
const std::vector<CorpusFile>& Corpus() {
    static const std::vector<CorpusFile> files = [] {
        std::vector<CorpusFile> out;
        std::ifstream tsv(SmartDataDir() / "corpus.tsv");
        std::string line;
        while (std::getline(tsv, line)) {
            std::istringstream fields(line);
            CorpusFile f;
            std::string size;
            std::getline(fields, f.type, '\t');
            std::getline(fields, f.name, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, f.sha256, '\t');
            std::ifstream in(SmartDataDir() / "corpus" / f.type / f.name, std::ios::binary);
            f.bytes.assign(std::istreambuf_iterator<char>(in), {});
            f.typeId = TypeIdOfFolder(f.type);
            out.push_back(std::move(f));
        }
        return out;
    }();
    return files;
}

std::vector<std::vector<std::uint8_t>> DecoySectors() {
    return {
        Sector({'B', 'M', 0, 0, 0, 0}, 1), // BMP of size 0
        Sector({0x89, 'P', 'N', 'G', 13, 10, 0x1A, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0},
               2),                                                      // width 0
        Sector({'G', 'I', 'F', '8', '9', 'a', 0, 0, 1, 0}, 3),          // width 0
        Sector({'I', 'I', 42, 0, 9, 0, 0, 0}, 4),                       // odd IFD offset
        Sector({'M', 'M', 0, 42, 0, 0, 0, 9}, 5),                       // odd IFD offset
        Sector({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1}, 6), // CLSID not zero
        Sector({'R', 'a', 'r', '!', 0x1A, 7, 0, 0, 0, 0x00, 0, 0}, 7),  // block type 0
        Sector({0x60, 0xEA, 0x10, 0, 0x10, 11, 1, 2, 0, 0, 1}, 8),      // not a main header
        Sector({'%', 'P', 'D', 'F', '-', '1', 'x', '4', '\n'}, 9),      // not a version line
        Sector({'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0, 0},
               10), // no local header
        Sector({'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0,
                0,   0,   0, 0, 0,  0, 0, 8, 0, 0, 0, 'm', 'i', 'm', 'e', 't', 'y', 'p', 'e'},
               11), // OpenDocument start without a package behind it
    };
}

CorpusImage BuildCorpusImage(const std::vector<const CorpusFile*>& files, std::uint64_t seed, Slack slack) {
    std::mt19937_64 rng(seed);
    const auto decoys = DecoySectors();
    CorpusImage image;
    auto& b = image.bytes;
    Random(b, 4096, rng); // never a file at offset 0
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Gap before each file, one of four equally drawn kinds: none, 1 to 3 random sectors, 1 to
        // 8 zero sectors, or a decoy sector.
        switch (rng() % 4) {
        case 0: // directly behind the previous file
            break;
        case 1:
            Random(b, 512 * (1 + rng() % 3), rng);
            break;
        case 2:
            b.resize(b.size() + 512 * (1 + rng() % 8), 0);
            break;
        default: {
            // A decoy is 512 bytes, so with the zero sector behind it this gap is 1024 bytes.
            const auto& d = decoys[rng() % decoys.size()];
            b.insert(b.end(), d.begin(), d.end());
            b.resize(b.size() + 512, 0);
        }
        }
        // Recorded before the bytes go in, so offset is the file's first byte. The image starts
        // with 4096 bytes and every gap and tail is whole sectors, so each offset is a multiple of
        // 512.
        image.files.push_back({files[i], b.size()});
        b.insert(b.end(), files[i]->bytes.begin(), files[i]->bytes.end());
        // Bytes up to the next 512 boundary. For example, a size of 4796 gives 4796 % 512 = 188,
        // so the tail is 324. The outer % 512 makes a size already on a boundary give 0, not 512.
        const std::size_t tail = (512 - b.size() % 512) % 512;
        if (slack == Slack::Zeros)
            b.resize(b.size() + tail, 0);
        else
            Random(b, tail, rng);
    }
    b.resize(b.size() + 4096, 0);
    return image;
}

} // namespace dorvane::test
