#include "ui/CommandLine.h"

#include <cctype>

namespace dorvane::ui {

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsSwitch(const std::string& a) {
    return a.size() >= 2 && (a[0] == '/' || a[0] == '-');
}

} // namespace

StartupOptions ParseCommandLine(const std::vector<std::string>& args) {
    StartupOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!IsSwitch(a)) continue;
        const bool hasNext = i + 1 < args.size();
        if (a == "-f" || a == "-i") {
            if (!hasNext) continue;
            const int position = static_cast<int>(i) + 1;
            const std::string& value = args[++i];
            if (a == "-i") {
                if (!value.empty()) o.images.push_back(value);
            } else if (!value.empty() && value.find("::") == std::string::npos) {
                o.folders.emplace_back(position, value);
            }
        } else if (a.size() >= 3 && Upper(a[1]) == 'R' && Upper(a[2]) == 'S') {
            // "/RS file" or "/RSfile"
            if (a.size() > 3)
                o.translationFile = a.substr(3);
            else if (hasNext)
                o.translationFile = args[++i];
        } else if (Upper(a[1]) == 'A') {
            o.admin = true;
        } else if (Upper(a[1]) == 'N') {
            o.noSplash = true;
        }
    }
    return o;
}

std::string QueuedFolderText(std::string folder) {
    for (char& c : folder)
        if (c == '/') c = '\\';
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

} // namespace dorvane::ui
