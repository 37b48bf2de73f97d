// dorvane-cli: the recovery engine without a window.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "app/Session.h"
#include "base/CrashHandler.h"
#include "base/VersionText.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"

using namespace dorvane;

int main(int argc, char** argv) {
    // From here on a Ctrl-C stops the work and still reports what it did, whatever it is doing.
    cli::InterruptGuard interrupt;
    Session session;
    interrupt.Watch(session.stopRequest);
    {
        // A message library beside the executable may translate the texts.
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) session.texts.FindMessageLibrary(self.parent_path().string(), "dorvane");
    }
    // A fatal error leaves a report and says on stderr where it is.
    crash::InstallCrashHandler(crash::ProgramCrashSetup("dorvane-cli", session.texts));
    crash::SelfTestFromEnvironment();

    CLI::App app{"dorvane-cli - gets deleted files back from FAT and NTFS volumes, disks and images"};
    app.footer(cli::kExitCodesHelp);
    app.name("dorvane-cli"); // usage lines name the program, not the path it was started from
    std::string version = VersionText("dorvane-cli");
    version.pop_back(); // the parser ends the text with its own line break
    app.set_version_flag("--version", version);
    app.require_subcommand(1);

    cli::Runner run;
    cli::AddDrivesCommand(app, session, run);
    cli::AddScanCommand(app, session, run);
    cli::AddRecoverCommand(app, session, run);
    cli::AddPreviewCommand(app, session, run);
    cli::AddSettingsCommand(app, session, run);
    cli::AddEraseCommand(app, session, run);

    // A first word that is neither an option nor a subcommand is told as such, not as a
    // missing subcommand.
    if (argc > 1 && argv[1][0] != '-') {
        try {
            app.get_subcommand(argv[1]);
        } catch (const CLI::OptionNotFound&) {
            std::fprintf(
                stderr,
                "dorvane-cli: unknown subcommand '%s'; the subcommands are drives, scan, recover, preview, "
                "settings and erase (see dorvane-cli --help)\n",
                argv[1]);
            return cli::kBadUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return cli::kBadUsage;
    }
    if (!run) return cli::kBadUsage;
    const int rc = run();
    return cli::Interrupted() ? cli::kInterrupted : rc;
}
