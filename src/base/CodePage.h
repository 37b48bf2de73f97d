#pragma once
// FAT short names and volume labels are bytes in the OEM code page of the system that
// wrote them: 437 (US DOS) unless the user names another. The tables come from glibc's
// iconv; only single-byte pages fit a name of 8 + 3 bytes read byte by byte.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

class CodePage {
  public:
    // The page of this number (437, 850, 852, 866, 1252, ...), or none with why in error:
    // iconv does not know it, or it is a multi-byte page.
    static std::optional<CodePage> Load(int number, std::string& error);
    // Code page 437, built once; read-only afterwards, so threads may share it.
    static const CodePage& Oem437();

    int Number() const { return number_; }
    // Appends the UTF-8 form of one byte; a byte the page leaves undefined gives U+FFFD.
    void Append(std::uint8_t byte, std::string& out) const { out.append(utf8_[byte].data(), length_[byte]); }
    std::string Decode(std::string_view bytes) const;

  private:
    CodePage() = default;

    int number_ = 0;
    std::array<std::array<char, 4>, 256> utf8_{};
    std::array<std::uint8_t, 256> length_{};
};

} // namespace dorvane
