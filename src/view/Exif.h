#pragma once
// Photo metadata of a JPEG held in memory: description, camera make and model and the
// date, from the first image directory of its EXIF block.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dorvane {

class Texts;

class TExif {
  public:
    // Clears the values, then reads them. Never fails: a damaged block leaves the values
    // read before the damage.
    void Read(std::span<const std::uint8_t> jpeg);

    bool Found() const { return found_; }
    const std::string& Description() const { return description_; }
    const std::string& Make() const { return make_; }
    const std::string& Model() const { return model_; }
    const std::string& Date() const { return date_; } // "YYYY:MM:DD HH:MM:SS" as stored

    // The preview's lines: "Description: %s", "Date: %s", "Camera: %s" (make and model),
    // each only when it has something to say.
    std::vector<std::string> PreviewLines(const Texts& texts) const;

  private:
    void ReadBlock(std::span<const std::uint8_t> jpeg, std::uint64_t segment);

    bool found_ = false;
    std::string description_;
    std::string make_;
    std::string model_;
    std::string date_;
};

} // namespace dorvane
