#pragma once
// --codepage: the OEM code page FAT short names and labels are read in.

namespace CLI {
class App;
}

namespace dorvane {
class Session;
}

namespace dorvane::cli {

void AddCodePageOption(CLI::App& cmd, int& number);

// Makes number the session's OEM code page; false, after saying why, when it cannot be.
bool UseCodePage(Session& session, int number);

} // namespace dorvane::cli
