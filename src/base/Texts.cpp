/*
 * Looks up each text number through the translation file, then the message library, then the
 * built-in table, and treats an empty text from any source as missing. Msg maps message ids onto
 * table entries and fills in the product name and the argument. Raw data skips the library. Both
 * sources start out empty and are attached by OpenTranslationFile and FindMessageLibrary, so texts
 * asked for before those calls come from the built-in table.
 */
#include "base/Texts.h"

#include "base/MessageIds.h"
#include "base/MessageLibrary.h"
#include "base/StringTable.h"
#include "base/TranslationFile.h"

namespace dorvane {
namespace {

// Plain replacement of every occurrence; the inserted text is not searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // from must not be empty; both callers pass two-character markers. Example: with arg "%s",
    // "a%sb" stays "a%sb", since pos moves past the inserted text.
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

} // namespace

Texts::Texts() = default;
Texts::~Texts() = default;

std::string Texts::LoadText(int number, std::string_view def) const {
    // Any source may give an empty text, and that counts as not found, so the search goes on to
    // the next source.
    if (number < 0 || number > 0xFFFF) return std::string(def);
    if (translation_) {
        std::string text = translation_->Text(number);
        if (!text.empty()) return text;
    }
    if (library_) {
        std::string text = library_->Text(number);
        if (!text.empty()) return text;
    }
    const std::string_view builtin = StringTable::Text(number);
    return std::string(builtin.empty() ? def : builtin);
}

std::string Texts::ProductName() const {
    std::string name = LoadText(msg::TableEntry(msg::ProductName));
    return name.empty() ? LoadText(msg::TableEntry(msg::RegistryName)) : name;
}

std::string Texts::Msg(int message, std::string_view arg) const {
    // Widened so that the most negative int cannot overflow on negation.
    const std::int64_t m = message;
    // Example: 5 reads entry 10005, -1402 reads 1402, and 55536 gives 65536, which yields an empty
    // result.
    const std::int64_t entry = m >= 0 ? m + 10000 : -m;
    if (entry > 0xFFFF) return {};
    std::string text = LoadText(static_cast<int>(entry));
    // The check comes first so that ProductName's chain lookups run only when needed. Replacing %0
    // before %s keeps any "%0" inside arg as it is.
    if (text.find("%0") != std::string::npos) ReplaceAll(text, "%0", ProductName());
    ReplaceAll(text, "%s", arg);
    return text;
}

std::vector<std::uint8_t> Texts::LoadRawData(int number) const {
    if (number < 0 || number > 0xFFFF) return {};
    // Example: 150 becomes the key "#150".
    return LoadRawData(TranslationFile::OrdinalKey(static_cast<unsigned>(number)));
}

std::vector<std::uint8_t> Texts::LoadRawData(std::string_view name) const {
    if (translation_) {
        // Only type #10 entries are searched; the message library holds no raw data.
        if (auto data = translation_->Find(TranslationFile::OrdinalKey(10), name)) return std::move(*data);
    }
    const auto builtin = StringTable::RawData(name);
    return {builtin.begin(), builtin.end()};
}

bool Texts::OpenTranslationFile(const std::string& path) {
    auto file = TranslationFile::Open(path);
    if (!file) return false;
    // The file opened before is closed here by the unique_ptr, and only once the new one has
    // opened.
    translation_ = std::move(file);
    return true;
}

bool Texts::FindMessageLibrary(const std::string& dir, const std::string& stem) {
    // A failed search leaves library_ null, so a later call searches again.
    if (!library_) library_ = MessageLibrary::Find(dir, stem);
    return library_ != nullptr;
}

} // namespace dorvane
