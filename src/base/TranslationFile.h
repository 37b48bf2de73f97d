#pragma once
// A translation file in the 32-bit Windows resource-file (.res) layout: string blocks
// (type 6) override texts, raw-data entries (type 10) override pictures and tables.
// The file is untrusted: every lookup walks it from the start through bounded reads,
// and a damaged or truncated file only yields "not found".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class TranslationFile {
  public:
    // Opens the file read-only and keeps it open; nullptr when it cannot be opened.
    static std::unique_ptr<TranslationFile> Open(const std::string& path);
    ~TranslationFile();
    TranslationFile(const TranslationFile&) = delete;
    TranslationFile& operator=(const TranslationFile&) = delete;

    // Text of string-table entry `number` (0..65535) in UTF-8; empty when absent.
    std::string Text(int number) const;
    // Data of the entry whose key is "#6|#626"-style `type`|`name`; nullopt when absent.
    std::optional<std::vector<std::uint8_t>> Find(std::string_view type, std::string_view name) const;

    // Key text of an ordinal: "#" and its decimal value.
    static std::string OrdinalKey(unsigned ordinal);

    // Entries beyond this header size are taken as damage (real headers are tiny).
    static constexpr std::uint32_t kMaxHeaderSize = 64 * 1024;

  private:
    explicit TranslationFile(int fd) : fd_(fd) {}
    bool ReadAt(std::uint64_t offset, void* dest, std::size_t count) const;

    int fd_;
};

} // namespace dorvane
