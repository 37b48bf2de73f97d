#pragma once
// The maker's web pages the links open. The addresses are values of the settings key
// ("updateurl", "helpurl", "checkurl", "bugurl"), so a build for another site changes no
// code. The update service and the problem-report address have no default: without them
// the program asks no server anything.

#include <string>

namespace dorvane {
class RegFile;
}

namespace dorvane::ui {

struct WebAddresses {
    std::string update = "https://velloran.example/dorvane/download";
    std::string help = "https://velloran.example/dorvane/help";
    std::string check; // the update service, asked with HEAD
    std::string bug;   // where problem reports are sent
};

// The stored addresses, the defaults where none is stored.
WebAddresses LoadWebAddresses(const RegFile& store);

// The download page with "ver", "aff" and "i" (day number) query values.
std::string UpdateAddress(const WebAddresses& a, const std::string& version, const std::string& affiliate,
                          long day);
// The help page with "ver" and "wizard" query values.
std::string HelpAddress(const WebAddresses& a, const std::string& version, bool wizard);

} // namespace dorvane::ui
