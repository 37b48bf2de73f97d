#pragma once
// A fresh temporary folder, removed with everything in it at the end of the test.

#include <filesystem>
#include <string>

namespace dorvane::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Decompresses tests/fixtures/NAME.xz into dir and returns the image's path ("" if missing).
std::string FixtureImage(const std::string& name, const std::filesystem::path& dir);
// Path of a file under tests/fixtures.
std::filesystem::path FixturePath(const std::string& name);

} // namespace dorvane::test
