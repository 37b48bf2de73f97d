#pragma once
// One JSON object appended to a string, field by field: the found-file listing writes a
// million of them, and a document library would build a tree for each.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class JsonObject {
  public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Text from disk is escaped; bytes that are not UTF-8 become U+FFFD.
    void Text(std::string_view key, std::string_view value);
    void Number(std::string_view key, std::int64_t value);
    void Bool(std::string_view key, bool value);
    void Null(std::string_view key);
    void Texts(std::string_view key, const std::vector<std::string>& values);
    void End() { out_ += '}'; }

  private:
    void Key(std::string_view key);

    std::string& out_;
    bool first_ = true;
};

// value as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view value);

} // namespace dorvane
