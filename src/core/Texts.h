#pragma once
// Every user-visible text by number, through the chain: translation file, message
// library, built-in table, caller's default. "%0" becomes the product name and "%s"
// the argument.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class TranslationFile;
class MessageLibrary;

class Texts {
public:
    Texts();
    ~Texts();
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    // Raw string-table entry n through the chain; def when no source knows it.
    std::string LoadText(int number, std::string_view def = {}) const;
    // Message m (table entry m + 10000; a negative m reads entry |m|) with placeholders filled.
    std::string Msg(int message, std::string_view arg = {}) const;
    // Raw-data resource by number ("#150" or "150") or name; translation file first.
    std::vector<std::uint8_t> LoadRawData(std::string_view name) const;

    // Opens a resource-format translation file; false (and nothing changes) when unreadable.
    bool OpenTranslationFile(const std::string& path);
    // Loads the first library in dir named stem*.so that exports GetMessage.
    bool FindMessageLibrary(const std::string& dir, const std::string& stem);

private:
    std::unique_ptr<TranslationFile> translation_;
    std::unique_ptr<MessageLibrary> library_;
};

} // namespace dorvane
