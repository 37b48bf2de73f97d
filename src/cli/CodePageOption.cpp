/*
 * Registers --codepage and makes the chosen number the session's OEM code page, loading a page
 * only when the number differs from the one already in use.
 */
#include "cli/CodePageOption.h"

#include <CLI/CLI.hpp>

#include "app/Session.h"
#include "cli/Commands.h"

namespace dorvane::cli {

void AddCodePageOption(CLI::App& cmd, int& number) {
    cmd.add_option("--codepage", number,
                   "OEM code page of FAT short names and labels: 437 (default), 850, 852, 866, 1252 or "
                   "another single-byte page iconv knows");
}

bool UseCodePage(Session& session, int number) {
    // The same number keeps the loaded page without loading it again.
    if (number == session.oemCodePage.Number()) return true;
    std::string error;
    auto page = CodePage::Load(number, error);
    if (!page) {
        PrintError("--codepage: " + error);
        return false;
    }
    // The page is replaced only after a successful load, so a bad number leaves the old page in
    // place.
    session.oemCodePage = std::move(*page);
    return true;
}

} // namespace dorvane::cli
