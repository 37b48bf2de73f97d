#pragma once
// Creates recovered files below one target folder. Folders are entered one component at
// a time without following links, and files are created exclusively, so nothing outside
// the target is reached and nothing that exists is replaced. A file is written under
// "<name>.partial" and takes its own name only once it is whole, so an interrupted run
// (even a killed one) never leaves a cut file under a real name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvane {

class SourceGuard;

// An open file descriptor, closed when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    int Release();
    void Reset(int fd = -1);
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

struct CreatedFile {
    UniqueFd fd;          // open for writing, empty
    std::string path;     // as shown in the log: the working name until Finish
    UniqueFd folder;      // the folder it was made in
    std::string name;     // its name there
    std::string wanted;   // the name it takes when whole (already safe)
    std::string intended; // path of the folder and wanted: what a failed file is logged as
};

class OutputFiles {
  public:
    // Free names are tried up to this number before giving up on a name.
    static constexpr unsigned kMaxFreeNameTries = 100000;

    // target: the user's folder, trusted; created with its parents when missing.
    explicit OutputFiles(std::string target);

    // Creates folders (already safe components) below the target and, under a free
    // "<name>.partial", the file for name (already safe, non-empty). On failure returns
    // false with the error's text.
    bool Create(const std::vector<std::string>& folders, const std::string& name, CreatedFile& out,
                std::string& error);

    // Gives a whole file the first free name of name, name(1), ... beside it, never
    // replacing anything; false with the error's text when it cannot.
    bool Finish(CreatedFile& file, std::string& error);
    // Removes a file that keeps nothing worth having.
    void Discard(CreatedFile& file);

    // Refuses folders in a source being read (checked by identity as each file is made).
    void Guard(std::shared_ptr<const SourceGuard> guard) { guard_ = std::move(guard); }

    const std::string& Target() const { return target_; }

  private:
    bool OpenTarget(UniqueFd& dir, std::string& error) const;
    bool EnterFolder(UniqueFd& dir, const std::string& component, const std::string& shownPath,
                     std::string& error);

    std::string target_;
    std::shared_ptr<const SourceGuard> guard_;
    // Next number to try per folder and name, so a thousand equal names cost no
    // thousand probes each.
    std::unordered_map<std::string, unsigned> nextNumber_;
};

// True when path, normalised, lies strictly below folder, normalised.
bool IsBelow(std::string_view folder, std::string_view path);

} // namespace dorvane
