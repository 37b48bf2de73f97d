/*
 * Turns the program's argument list into StartupOptions in one pass. IsSwitch first sorts each
 * word into switch or plain argument, and plain non-empty words become images. Switches that take
 * a value consume the following word by advancing the loop index. CommandLineHelp gives the usage
 * text, and QueuedFolderText gives the form in which queued folders are compared.
 */
#include "ui/CommandLine.h"

#include <cctype>

namespace dorvane::ui {

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// "-x..." is always a switch. "/x..." is one only as a single word: "/Apps/x.img" or an
// existing "/disk.img" is a path a file manager handed over.
bool IsSwitch(const std::string& a, const PathExists& exists) {
    // Empty words, a lone "-" and a lone "/" are too short to be switches; a non-empty one is then
    // taken as an image.
    if (a.size() < 2) return false;
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    // A second slash anywhere after the first makes the word a path, so "/Apps/x.img" is an image
    // and never a switch.
    if (a.find('/', 1) != std::string::npos) return false;
    // With no exists callback, a single-word "/x" is always treated as a switch.
    return !(exists && exists(a));
}

} // namespace

StartupOptions ParseCommandLine(const std::vector<std::string>& args, const PathExists& exists) {
    StartupOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!IsSwitch(a, exists)) {
            if (!a.empty()) o.images.push_back(a);
            continue;
        }
        const bool hasNext = i + 1 < args.size();
        if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "-f" || a == "-i") {
            // A trailing "-f" or "-i" with no word after it is dropped without effect.
            if (!hasNext) continue;
            // The index counts args without the program, so i + 1 is the switch's place counting
            // the program as 0. For args {"-f", "D:\Photos"}, the "-f" gets position 1.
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

std::string CommandLineHelp() {
    return "Usage: dorvane [OPTION]... [IMAGE]...\n"
           "Get deleted files back from FAT and NTFS drives, disks and disk images.\n"
           "\n"
           "  IMAGE, -i IMAGE   add a disk image or device as a drive and check it\n"
           "  -f FOLDER         scan for files once in FOLDER ('D:\\Photos'); the scan wizard\n"
           "                    opens for it, or a running window takes it over\n"
           "  /A, /Admin        show the \"Read 1st Sector\" diagnostic\n"
           "  /N                start without the splash window\n"
           "  /RS FILE          read the program's texts from a translation file first\n"
           "      --help        show this help and exit\n"
           "      --version     show the version and exit\n"
           "\n"
           "Reading the machine's own disks needs root or the disk group; images need no rights.\n"
           "See dorvane(1) and dorvane-cli(1).\n";
}

std::string QueuedFolderText(std::string folder) {
    for (char& c : folder)
        if (c == '/') c = '\\';
    // The trailing backslash is added only when missing. "Photos/Trip" becomes "Photos\Trip\", and
    // an empty folder becomes a single "\".
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

} // namespace dorvane::ui
