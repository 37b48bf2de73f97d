// dorvane-cli erase: erase all data, or clean the free space, of one volume.

#include <CLI/CLI.hpp>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "base/Utf8.h"
#include "cli/CliView.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"
#include "cli/Targets.h"
#include "erase/CleanSafety.h"
#include "erase/FileSystemSpan.h"
#include "erase/TCleanThread.h"
#include "volume/ByteSource.h"

namespace dorvane::cli {

namespace {

struct EraseOptions {
    bool all = false;
    bool free = false;
    bool yes = false;
    bool quiet = false;
    std::string target;
};

// Shows the run's events: errors at once, the progress bar and stage lines on a terminal.
class EraseView final : public CleanReport {
  public:
    // Passing the volume length gives the bar its bytes done, rate and time left, measured against
    // the size being written.
    EraseView(CliView& view, const Texts& texts, std::int64_t bytes) : view_(view), texts_(texts) {
        view_.BeginDrive(bytes);
    }
    void Post(const CleanEvent& e) override {
        // The lock lets one Post at a time touch stages_ and the terminal line.
        const std::lock_guard lock(mutex_);
        switch (e.code) {
        case CleanCode::Percent:
            view_.SetProgress(static_cast<int>(e.value));
            break;
        case CleanCode::Error:
            view_.LogLine(e.text, LogKind::Error, false);
            break;
        case CleanCode::StageTotal:
            // Only records the total used as the "of N" in later Stage texts. A Stage event before
            // any StageTotal shows 0 there.
            stages_ = e.value;
            break;
        case CleanCode::Stage:
            view_.LogStatus(StageText(e.value));
            break;
        default:
            break;
        }
    }

  private:
    std::string StageText(std::int64_t stage) const {
        // Stage 0 gets the finalizing text instead of a numbered stage.
        if (stage == 0) return texts_.Msg(msg::FinalizingCleanup);
        // The texts carry the dialog's bold marks; a terminal shows the words.
        std::string s = texts_.Msg(msg::FinalizingStage) + std::to_string(stage) +
                        texts_.Msg(msg::ClustersProcessedOf) + std::to_string(stages_) +
                        texts_.Msg(msg::FinalizingStageEnd);
        // Removes every occurrence of each tag: "Stage <b>3</b>" becomes "Stage 3".
        for (const char* tag : {"<b>", "</b>"})
            for (std::size_t at; (at = s.find(tag)) != std::string::npos;)
                s.erase(at, std::string(tag).size());
        return s;
    }

    std::mutex mutex_;
    CliView& view_;
    const Texts& texts_;
    std::int64_t stages_ = 0;
};

bool Confirmed(const std::string& question) {
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    // End of input, such as a closed stdin, counts as no.
    if (!std::getline(std::cin, answer)) return false;
    for (auto& c : answer)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only "y" or "yes", in any case, agrees. An empty line or any other answer declines.
    return answer == "y" || answer == "yes";
}

int RunErase(Session& session, const EraseOptions& o) {
    std::string error;
    int code = kOk;
    // The target is parsed first to get its path and offset for later messages. On failure
    // ParseTarget sets both the error text and the exit code.
    const auto parsed = ParseTarget(o.target, error, code);
    if (!parsed) {
        PrintError(error);
        return code;
    }
    if (const int rc = SelectTargets(session, {o.target}); rc != kOk) return rc;
    const DriveInfo* drive = nullptr;
    int selected = 0;
    for (const auto& d : session.drives)
        if (d.Selected) {
            drive = &d;
            ++selected;
        }
    // Exactly one volume must be selected. A whole disk or image with several volumes selects more
    // than one, and the message points to PATH:N.
    if (selected != 1 || !drive) {
        PrintError(fmt::format("\"{}\" holds {} volumes: name one of them as PATH:N (see 'dorvane-cli drives "
                               "--image {}')",
                               o.target, selected, parsed->path));
        return kBadUsage;
    }
    CleanTarget target = CleanTargetOf(*drive);
    // A non-negative offset means the target was given as PATH@SECTORS or PATH@BYTESb. The span
    // the file system reports must be positive and no larger than the target's length, or the
    // command refuses.
    if (parsed->offset >= 0) {
        // Only the file system itself says where a volume named by its offset ends.
        int openError = 0;
        const auto source = DeviceSource::Open(target.Device, target.Offset, target.Length, openError);
        const std::int64_t span = source ? FileSystemSpan(*source) : 0;
        if (span <= 0 || span > target.Length) {
            PrintError(fmt::format("\"{}\": no FAT or NTFS file system at that offset tells where the volume "
                                   "ends; name it as PATH:N",
                                   o.target));
            return kUnreadable;
        }
        // The length is narrowed to the file system's span, so writing stops where the volume
        // ends.
        target.Length = span;
    }
    const char* operation = o.all ? "erase ALL data of" : "clean the FREE space of";
    // The summary prints before the safety check and the prompt, so the user sees the device,
    // offset, length, kind and label that would be written.
    std::fprintf(stderr, "About to %s:\n  %s at byte %lld, %lld bytes, %s%s\n", operation,
                 PrintableUtf8(target.Device).c_str(), static_cast<long long>(target.Offset),
                 static_cast<long long>(target.Length), FsKindName(target.FsType).c_str(),
                 target.Label.empty() ? ""
                                      : fmt::format(", label \"{}\"", PrintableUtf8(target.Label)).c_str());
    const CleanEnvironment env = CleanEnvironment::Load();
    // A refusal from CheckCleanable prints its own text and ends the run before the prompt.
    if (const auto refused = CheckCleanable(target, o.all, env, session.texts)) {
        PrintError(refused->text);
        return kUnreadable;
    }
    const std::string question =
        session.Msg(msg::ConfirmErase, session.Msg(o.all ? msg::ConfirmEraseAll : msg::ConfirmEraseFree));
    // --yes skips the question. A declined question ends the run with nothing written.
    if (!o.yes && !Confirmed(question)) {
        PrintError("nothing was written");
        return kUnreadable;
    }
    // A Ctrl-C during the prompt ends the run before the clean thread starts.
    if (Interrupted()) return kInterrupted;

    // --quiet turns off both the info lines and the progress line.
    CliView view(!o.quiet, !o.quiet);
    EraseView shown(view, session.texts, target.Length);
    std::atomic<bool> running{true};
    // running is shared with the thread; setting it to false asks the thread to stop.
    TCleanThread thread({target, o.all}, shown, running, session.texts, env);
    thread.Start();
    // The first Ctrl-C stops the work; the clean-up steps (the file system made again
    // after erasing all) then run to their end, so a further one is not taken.
    bool stopping = false;
    // Polls every 50 ms, both for the thread finishing and for Ctrl-C.
    while (!thread.Done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!stopping && Interrupted()) {
            stopping = true;
            running = false;
            std::signal(SIGINT, SIG_IGN);
        }
    }
    // Called after Done, so this only joins the finished thread.
    thread.Wait();
    // Wipes the bar before the result line goes to stdout.
    view.Finish();
    switch (thread.Outcome()) {
    case CleanOutcome::Done: {
        // The message names the drive by its letter in upper case when it has one, otherwise by
        // the target exactly as given.
        const std::string name =
            drive->Letter != '?' ? std::string(1, static_cast<char>(std::toupper(drive->Letter))) : o.target;
        if (!o.quiet)
            std::puts(session.Msg(o.all ? msg::AllDataErased : msg::FreeSpaceCleaned, name).c_str());
        return kOk;
    }
    case CleanOutcome::Cancelled:
        return kInterrupted;
    default:
        // Any other outcome gives kInterrupted if a Ctrl-C was seen, otherwise kUnreadable.
        return Interrupted() ? kInterrupted : kUnreadable;
    }
}

} // namespace

void AddEraseCommand(CLI::App& app, Session& session, Runner& run) {
    auto o = std::make_shared<EraseOptions>();
    CLI::App* cmd = app.add_subcommand(
        "erase",
        "Securely erase ALL data of a volume, or clean its FREE space and the leftovers of deleted files");
    auto* all = cmd->add_flag("--all", o->all,
                              "Overwrite the whole volume with zeros, then make its file system again");
    auto* free = cmd->add_flag("--free", o->free,
                               "Overwrite the free clusters and the deleted entries of a FAT or NTFS volume")
                     ->excludes(all);
    all->excludes(free);
    cmd->add_flag("--yes,-y", o->yes, "Do not ask before writing");
    cmd->add_flag("--quiet,-q", o->quiet, "Print only errors");
    cmd->add_option(
           "target", o->target,
           "The volume: an image file, a device, a drive letter, PATH:N for entry N of a disk or image "
           "as 'drives' numbers it, or PATH@SECTORS / PATH@BYTESb for the volume at that offset")
        ->required();
    cmd->callback([&session, &run, o, all, free] {
        // Neither flag given: the RequiredError thrown here is reported by CLI11 as a usage error,
        // and run stays unset.
        if (!*all && !*free) throw CLI::RequiredError("--all or --free");
        run = [&session, o] { return RunErase(session, *o); };
    });
}

} // namespace dorvane::cli
