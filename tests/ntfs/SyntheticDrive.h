#pragma once
// A synthetic NTFS image saved as the only drive of a fresh session, for the scan and the
// reader, which open drives the way the program does.

#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"
#include "fat/FatTestImage.h"
#include "ntfs/SyntheticNtfs.h"
#include "support/TempDir.h"

namespace dorvane::test {

class SyntheticDrive {
  public:
    explicit SyntheticDrive(const std::vector<std::uint8_t>& image) {
        path_ = (dir_.path() / "synthetic.img").string();
        SyntheticNtfs::Save(image, path_);
        session_.SetView(&log);
        session_.driveSources.Devices = false;
        session_.driveSources.Images = {path_};
        session_.EnumerateDrives();
        session_.currentDrive = 0;
    }
    Session& S() { return session_; }
    const std::string& Path() const { return path_; }
    // Found files by name.
    const FileInfo* Find(const std::string& name) {
        for (std::size_t i = 0; i < session_.catalogue.Count(); ++i)
            if (session_.catalogue.At(i).Name == name) return &session_.catalogue.At(i);
        return nullptr;
    }
    bool Logged(const std::string& text) const {
        for (const auto& l : log.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    LogCapture log;

  private:
    TempDir dir_;
    std::string path_;
    Session session_;
};

// 2020-01-01 00:00 UTC plus some minutes, as FILETIME.
inline std::uint64_t FileTimeAt(int minutes) {
    return 132223104000000000ull + static_cast<std::uint64_t>(minutes) * 600000000ull;
}

} // namespace dorvane::test
