#pragma once
// Every user-visible text by number, through the chain: translation file, message
// library, built-in table, caller's default. "%0" becomes the product name and "%s"
// the argument. Message ids are in core/MessageIds.h.
//
// Lookups are const and keep no position in the translation file, so the scan thread
// and the main thread may fetch texts at the same time.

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

    // String-table entry `number` (0..65535) through the chain; def when no source has
    // a non-empty text (also for numbers outside that range).
    std::string LoadText(int number, std::string_view def = {}) const;
    // Message m (entry m + 10000; a negative m reads entry |m|) with "%0" and then "%s"
    // replaced everywhere; an empty arg removes "%s".
    std::string Msg(int message, std::string_view arg = {}) const;
    // Entry 1403, or the registry name (1402) when that is empty.
    std::string ProductName() const;

    // Raw-data resource number (as "#N") or name; translation file first, then the
    // built-in resources. Empty when neither has it.
    std::vector<std::uint8_t> LoadRawData(int number) const;
    std::vector<std::uint8_t> LoadRawData(std::string_view name) const;

    // Opens a resource-format translation file and keeps it open; false (and nothing
    // changes) when it cannot be opened.
    bool OpenTranslationFile(const std::string& path);
    // Loads the first library in `dir` named stem*.so (directory order) that exports
    // GetMessage. Looked for once: later calls keep the library already loaded.
    bool FindMessageLibrary(const std::string& dir, const std::string& stem);

  private:
    std::unique_ptr<TranslationFile> translation_;
    std::unique_ptr<MessageLibrary> library_;
};

} // namespace dorvane
