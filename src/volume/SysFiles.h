#pragma once
// Small readers of the kernel's one-line files (/sys/class/block/*/size, dev, ...).

#include <filesystem>
#include <string>

namespace dorvane {

// The first line of the file; empty when it cannot be read.
std::string ReadFirstLine(const std::filesystem::path& p);
// The file's decimal number; -1 when it has none.
long long ReadNumberFile(const std::filesystem::path& p);
// "MAJ:MIN" text into its two numbers; false when it is not of that form.
bool ParseDevNumbers(const std::string& text, unsigned& major, unsigned& minor);

} // namespace dorvane
