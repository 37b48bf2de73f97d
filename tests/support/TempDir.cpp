/*
 * Makes a unique folder under the system temporary path, with mkdtemp filling the template's X's
 * in place, and removes it with its contents on destruction. FixtureImage unpacks a fixture with
 * the xz tool into a given folder. It returns "" when the archive is missing or xz fails.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace dorvane::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "dorvane-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

fs::path FixturePath(const std::string& name) {
    return fs::path(DORVANE_FIXTURES) / name;
}

std::string FixtureImage(const std::string& name, const fs::path& dir) {
    const fs::path src = FixturePath(name + ".xz");
    if (!fs::exists(src)) return {};
    const fs::path out = dir / name;
    const std::string cmd = "xz -dc '" + src.string() + "' > '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return out.string();
}

} // namespace dorvane::test
