#pragma once
// A per-user REGEDIT4 file on disk. Every access holds an advisory lock on "<file>.lock",
// so a read-modify-write by one process never loses another's change; the file is
// replaced whole by rename, so a reader sees the old or the new contents, never a mix.

#include "app/RegDocument.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dorvane {

enum class RegFileState {
    Ok,
    Missing, // no file yet (first start): an empty store
    Damaged, // unreadable as REGEDIT4: put aside under movedTo, an empty store used instead
    Failed,  // a system call failed (error holds errno); nothing was changed
};

struct RegFileStatus {
    RegFileState state = RegFileState::Ok;
    int error = 0;
    RegParseError parseError = RegParseError::None;
    int line = 0; // first bad line of a damaged file
    std::filesystem::path movedTo;

    // Damaged and Failed are worth a log line; Describe gives one.
    bool Notable() const { return state == RegFileState::Damaged || state == RegFileState::Failed; }
};

class RegFile {
  public:
    explicit RegFile(std::filesystem::path file);

    const std::filesystem::path& Path() const { return file_; }

    // Replaces doc with the stored contents. A damaged file is renamed to "<file>.bad"
    // (replacing an older one) and doc is left empty.
    RegFileStatus Read(RegDocument& doc) const;

    // Reads the stored contents, lets edit change them and writes them back, all under one
    // lock. A damaged file is put aside as by Read and a fresh one written. Nothing is
    // written when the file cannot be read or put aside.
    RegFileStatus Update(const std::function<void(RegDocument&)>& edit) const;

    // One line for a log: what was wrong with the file and where it went.
    std::string Describe(const RegFileStatus& status) const;

  private:
    std::filesystem::path file_;
};

} // namespace dorvane
