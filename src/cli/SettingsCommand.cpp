/*
 * Shows the stored settings, or changes one. RunSettings loads the user's settings file into the
 * session's settings. With set, it applies the given name and value and saves every group.
 * Otherwise it prints each field, as a JSON object or as a name and text per line. The set
 * subcommand's callback only marks the request; the parent's callback stores the runner.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "app/Session.h"
#include "app/SettingsFields.h"
#include "app/UserDirs.h"
#include "base/MessageIds.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"

namespace dorvane::cli {

namespace {

struct SettingsOptions {
    bool json = false;
    std::string name, value;
    bool set = false;
};

int RunSettings(Session& session, const SettingsOptions& o) {
    const SettingsStore store =
        SettingsStore::ForUser(UserEnvironment::FromProcess(), session.Msg(msg::EditionCode));
    TProgramSettings& s = session.settings;
    const RegFileStatus st = store.LoadSettings(s);
    // A notable load status is printed, but the command goes on with whatever was loaded.
    if (st.Notable()) PrintError(store.File().Describe(st));
    if (o.set) {
        // Each failure returns kBadUsage before saving, so a bad name or value leaves the file
        // untouched.
        switch (SetSetting(s, o.name, o.value)) {
        case SetSettingError::UnknownName:
            PrintError(fmt::format("unknown setting \"{}\"", o.name));
            return kBadUsage;
        case SetSettingError::BadValue:
            PrintError(fmt::format("\"{}\" is not a valid value for {}", o.value, o.name));
            return kBadUsage;
        case SetSettingError::None:
            break;
        }
        const RegFileStatus saved = store.SaveSettings(s, SettingsGroup::All);
        // Only the Failed state is an error here; any other save state returns kOk.
        if (saved.state == RegFileState::Failed) {
            PrintError(store.File().Describe(saved));
            return kUnreadable;
        }
        return kOk;
    }
    if (o.json) {
        nlohmann::json obj = nlohmann::json::object();
        for (const auto& f : SettingFields()) {
            const SettingValue v = GetSetting(s, f);
            // A value is handled as an int32, a bool, or, in the last branch, the string
            // alternative.
            if (auto* n = std::get_if<std::int32_t>(&v))
                obj[std::string(f.name)] = *n;
            else if (auto* b = std::get_if<bool>(&v))
                obj[std::string(f.name)] = *b;
            else
                obj[std::string(f.name)] = std::get<std::string>(v);
        }
        // Indented by 2 spaces. Invalid UTF-8 in a string value is replaced rather than making
        // dump throw.
        std::puts(obj.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        // Names are left-aligned to 8 columns, plus a separating space, so "kfs" is followed by
        // six spaces and then its text.
        for (const auto& f : SettingFields())
            std::puts(fmt::format("{:<8} {}", f.name, SettingText(s, f)).c_str());
    }
    return kOk;
}

} // namespace

void AddSettingsCommand(CLI::App& app, Session& session, Runner& run) {
    auto o = std::make_shared<SettingsOptions>();
    CLI::App* cmd =
        app.add_subcommand("settings", "Show the stored settings, or change one with 'set NAME VALUE'");
    cmd->add_flag("--json", o->json, "Print JSON");
    CLI::App* set = cmd->add_subcommand("set", "Store one setting");
    set->add_option("name", o->name, "Setting name (e.g. kfs, tune, path)")->required();
    set->add_option("value", o->value, "New value")->required();
    // Only flags the request; RunSettings reads the name and value later, when run is called.
    set->callback([o] { o->set = true; });
    cmd->callback([&session, &run, o] { run = [&session, o] { return RunSettings(session, *o); }; });
}

} // namespace dorvane::cli
