/*
 * Reads the kernel's one-line files, with each failure turned into a plain value (empty string, -1
 * or false) rather than an exception.
 */
#include "volume/SysFiles.h"

#include <fstream>

namespace dorvane {

std::string ReadFirstLine(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
}

long long ReadNumberFile(const std::filesystem::path& p) {
    try {
        return std::stoll(ReadFirstLine(p));
    } catch (...) {
        // An empty or non-numeric first line throws in stoll and ends up here.
        return -1;
    }
}

bool ParseDevNumbers(const std::string& text, unsigned& major, unsigned& minor) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    try {
        major = static_cast<unsigned>(std::stoul(text.substr(0, colon)));
        // If the minor number fails to parse, major may already have been written before false is
        // returned.
        minor = static_cast<unsigned>(std::stoul(text.substr(colon + 1)));
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace dorvane
