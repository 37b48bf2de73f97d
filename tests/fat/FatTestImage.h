#pragma once
// Test helpers for the FAT analysis: a fixture image copied to a temp folder (patched
// as a test needs), a session whose only drive it is, and its manifest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Session.h"
#include "base/Report.h"
#include "engine/DataSink.h"
#include "fat/FatBoot.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane::test {

struct ManifestRow {
    std::string path; // "/Docs/a.txt"
    std::int64_t size = 0;
    std::string sha256;
    std::string state;       // live | deleted
    std::string overwritten; // no | partly | fully
    std::string note;

    bool Has(const std::string& tag) const {
        return (";" + note + ";").find(";" + tag + ";") != std::string::npos;
    }
    // Value of a "key=value" tag, or "".
    std::string Tag(const std::string& key) const {
        std::stringstream ss(note);
        std::string part;
        while (std::getline(ss, part, ';'))
            if (part.rfind(key + "=", 0) == 0) return part.substr(key.size() + 1);
        return {};
    }
    bool Folder() const { return Has("folder"); }
};

inline std::vector<ManifestRow> LoadManifest(const std::string& name) {
    std::vector<ManifestRow> rows;
    std::ifstream in(FixturePath(name + ".manifest.tsv"));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        ManifestRow r;
        std::string size;
        std::getline(ss, r.path, '\t');
        std::getline(ss, size, '\t');
        std::getline(ss, r.sha256, '\t');
        std::getline(ss, r.state, '\t');
        std::getline(ss, r.overwritten, '\t');
        std::getline(ss, r.note, '\t');
        r.size = std::stoll(size);
        rows.push_back(r);
    }
    return rows;
}

class LogCapture final : public ScanView {
  public:
    void LogLine(const std::string& text, LogKind, bool) override { lines.push_back(text); }
    void LogStatus(const std::string&) override {}
    void SetProgress(int percent) override { progress.push_back(percent); }
    std::vector<std::string> lines;
    std::vector<int> progress;
};

class VectorSink final : public DataSink {
  public:
    explicit VectorSink(std::int64_t limit = INT64_MAX) : limit_(limit) {}
    bool Write(const void* data, std::size_t n) override {
        if (static_cast<std::int64_t>(bytes.size() + n) > limit_) return false;
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }
    std::int64_t Written() const override { return static_cast<std::int64_t>(bytes.size()); }
    std::string bytes;

  private:
    std::int64_t limit_;
};

// A fixture image in a temp folder; Patch it before Open, then scan its session.
class FatTestImage {
  public:
    // False (and the test should skip) while the fixture is not there yet.
    bool Load(const std::string& name) {
        name_ = name;
        path_ = FixtureImage(name + ".img", dir_.path());
        return !path_.empty();
    }
    const std::string& Path() const { return path_; }

    FatBootSector Boot() const {
        const std::vector<std::uint8_t> s = Read(0, kFatBootSectorBytes);
        return FatBootSector::Parse(ByteReader(s.data(), s.size()));
    }
    bool Fat32() const { return Boot().FatSize16 == 0; }
    std::int64_t ClusterOffset(std::uint32_t c) const {
        const FatBootSector b = Boot();
        return (b.FirstDataSector(Fat32()) + (static_cast<std::int64_t>(c) - 2) * b.SectorsPerCluster) *
               b.BytesPerSector;
    }

    std::vector<std::uint8_t> Read(std::int64_t offset, std::size_t n) const {
        std::vector<std::uint8_t> out(n);
        std::ifstream f(path_, std::ios::binary);
        f.seekg(offset);
        f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
        out.resize(static_cast<std::size_t>(f.gcount()));
        return out;
    }
    void Patch(std::int64_t offset, const std::vector<std::uint8_t>& bytes) const {
        std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(offset);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void PatchLe(std::int64_t offset, std::uint32_t value, int width) const {
        std::vector<std::uint8_t> b;
        for (int i = 0; i < width; ++i)
            b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        Patch(offset, b);
    }
    // Sets a 16- or 32-bit table entry in the given copies (FAT16/32 images).
    void SetEntry(std::uint32_t cluster, std::uint32_t value,
                  std::initializer_list<int> copies = {0, 1}) const {
        const FatBootSector b = Boot();
        const int width = Fat32() ? 4 : 2;
        for (int k : copies)
            PatchLe(b.FatOffset(k) + static_cast<std::int64_t>(cluster) * width, value, width);
    }
    void Truncate(std::int64_t size) const {
        std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(size));
    }

    // The session over this image alone, as the brief's scans set it up.
    Session& Open() {
        session_ = std::make_unique<Session>();
        session_->SetView(&log);
        session_->driveSources.Devices = false;
        session_->driveSources.Images = {path_};
        session_->EnumerateDrives();
        session_->currentDrive = 0;
        return *session_;
    }
    Session& S() { return *session_; }

    LogCapture log;

  private:
    TempDir dir_;
    std::string name_;
    std::string path_;
    std::unique_ptr<Session> session_;
};

#define LOAD_FAT_FIXTURE_OR_SKIP(image, name)                                                                \
    if (!(image).Load(name)) GTEST_FAIL() << "fixture " << (name) << " missing"

// Path of a record as the manifest writes it: "C:\Docs\a.txt" -> "/Docs/a.txt".
inline std::string ManifestPath(const FileInfo& f) {
    std::string p = f.FolderText().size() >= 3 ? f.FolderText().substr(2) : std::string("\\");
    p += f.Name;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

inline std::string Dirname(const std::string& p) {
    return p.substr(0, p.rfind('/'));
}
inline std::string Basename(const std::string& p) {
    return p.substr(p.rfind('/') + 1);
}

// Where and under which name the scan should list a deleted file: a short-name-only
// entry has lost its first character, the recycle bin gives back the original.
inline std::string ExpectedPath(const ManifestRow& row, const std::vector<ManifestRow>& all,
                                bool restored = true) {
    const std::string orig = row.Tag("orig");
    if (restored && !orig.empty()) {
        std::string p = orig.substr(2);
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    }
    std::string out;
    std::string dir = Dirname(row.path);
    std::vector<std::string> parts;
    for (std::string d = dir; !d.empty(); d = Dirname(d))
        parts.push_back(d);
    std::reverse(parts.begin(), parts.end());
    for (const std::string& d : parts) {
        std::string name = Basename(d);
        for (const ManifestRow& f : all)
            if (f.path == d && f.Folder() && f.Has("lost-first-char")) name = "_" + name.substr(1);
        out += "/" + name;
    }
    std::string name = Basename(row.path);
    if (row.Has("lost-first-char")) name = "_" + name.substr(1);
    return out + "/" + name;
}

inline const FileInfo* FindRecord(Session& s, const std::string& path) {
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        if (test::ManifestPath(s.catalogue.At(i)) == path) return &s.catalogue.At(i);
    return nullptr;
}

} // namespace dorvane::test
