/*
 * Each device path and offset pair gets the next letter from 'c' on first sight, '?' once past
 * 'z', and the same answer ever after.
 */
#include "volume/DriveLetters.h"

namespace dorvane {

char DriveLetters::LetterFor(const std::string& devicePath, std::int64_t offset) {
    const std::string key = devicePath + '@' + std::to_string(offset);
    auto it = byDevice_.find(key);
    if (it != byDevice_.end()) return it->second;
    const char letter = next_ <= 'z' ? next_++ : '?';
    byDevice_.emplace(key, letter);
    return letter;
}

} // namespace dorvane
