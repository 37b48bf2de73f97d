#pragma once
// Letters C..Z handed out to volumes in list order and kept per device for the life of
// the session, so a refresh never moves a letter. Beyond Z a volume gets '?'.

#include <cstdint>
#include <map>
#include <string>

namespace dorvane {

class DriveLetters {
  public:
    char LetterFor(const std::string& devicePath, std::int64_t offset);

  private:
    std::map<std::string, char> byDevice_;
    char next_ = 'c';
};

} // namespace dorvane
