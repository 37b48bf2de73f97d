/*
 * Turns a verb's list options into a ListSelection and applies it to the catalogue. AddListOptions
 * binds the command-line options to a ListOptions. MakeListSelection then checks those values
 * against the file-type table and fills the type code, the names and the TCustomFilter; at the
 * first bad value it prints why and returns nothing. SelectFoundFiles classifies the catalogue,
 * builds the filtered view from the selection, and keeps the view's rows whose names match.
 * ParseByteSize reads the size options and is also callable on its own.
 */
#include "cli/ListOptions.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "app/Session.h"
#include "cli/Commands.h"
#include "cli/NameMatch.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"

namespace dorvane::cli {

namespace {

// Each name is quoted and the names are joined by a comma and a space, e.g. {"A", "B b"} gives
// "A", "B b"; an empty list gives "".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names)
        s += (s.empty() ? "\"" : ", \"") + n + '"'; // quoted: some names hold commas
    return s;
}

std::vector<std::string> CategoryNames(const FileTypeTable& table) {
    std::vector<std::string> names;
    for (const auto& c : table.Categories())
        names.push_back(c.Name);
    return names;
}

// The table's groups followed by kOtherFilesName, so an unknown --group lists the catch-all group
// too.
std::vector<std::string> GroupNames(const FileTypeTable& table) {
    std::vector<std::string> names;
    for (const auto& g : table.Groups())
        names.push_back(g.name);
    names.emplace_back(kOtherFilesName);
    return names;
}

// Prints the error itself, naming the option, so a caller only has to return on nothing.
std::optional<double> Day(const std::string& option, const std::string& text) {
    auto day = ParseFilterDay(text);
    if (!day) PrintError(fmt::format("{}: \"{}\" is not a day YYYY-MM-DD from 1980-01-01 on", option, text));
    return day;
}

} // namespace

// The sizes and days are kept as text and parsed later by MakeListSelection, so a bad value gets
// its own message there; they are optional, so a given value can be told from one left out.
void AddListOptions(CLI::App& cmd, ListOptions& o) {
    cmd.add_option("--category", o.category,
                   "Only this category of the file types, e.g. 'Photos and Images'");
    cmd.add_option("--group", o.group, "Only this type group, e.g. 'JPEG Standard Graphics'");
    cmd.add_option("--name", o.names,
                   "Only files whose whole name matches this shell pattern ('*.txt', 'IMG_*'), or whose "
                   "name contains this word; letter case aside (repeatable)")
        ->allow_extra_args(false); // one value each time: what follows is a target
    cmd.add_option("--min-size", o.minSize, "Only files larger than SIZE bytes (K, M, G allowed)");
    cmd.add_option("--max-size", o.maxSize, "Only files smaller than SIZE bytes (K, M, G allowed)");
    cmd.add_option("--after", o.after, "Only files dated from this day on (YYYY-MM-DD)");
    cmd.add_option("--before", o.before, "Only files dated before this day (YYYY-MM-DD)");
    // Only these two words pass; MakeListSelection reads anything but "created" as modified.
    cmd.add_option("--date-of", o.dateOf, "Which date --after and --before test: modified or created")
        ->check(CLI::IsMember({"modified", "created"}));
    cmd.add_flag("--hide-overwritten", o.hideOverwritten, "Leave out overwritten files");
    cmd.add_flag("--hide-temporary", o.hideTemporary,
                 "Leave out files with TEMP or TMP in their name, or TEMP in their folder");
    cmd.add_flag("--hide-damaged", o.hideDamaged, "Leave out files whose content check failed");
}

// Classification comes first because the type code is tested against what it sets. The name test
// runs afterwards on the view's rows and keeps their order; with no names, every row of the view
// is kept.
std::vector<std::uint32_t> SelectFoundFiles(Session& session, FileTypeTable& table,
                                            const ListSelection& selection) {
    Catalogue& cat = session.catalogue;
    FileTypeClassifier(table).ClassifyCatalogue(cat);
    BuildFilteredView(cat, 0, 0, selection.typeCode, session.drives, selection.filter);
    const NameMatcher matches(selection.names);
    std::vector<std::uint32_t> rows;
    for (auto pos : cat.ViewRows())
        if (selection.names.empty() || matches(cat.At(pos).Name)) rows.push_back(pos);
    return rows;
}

// Digits, then at most one suffix letter in either case: "4k" gives 4 << 10 = 4096. "1.5M",
// "12KB", "-1" and "" are refused, and so is a digit string too long for 64 bits, which from_chars
// reports as an error.
std::optional<std::int64_t> ParseByteSize(const std::string& text) {
    std::uint64_t n = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [p, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || p == begin) return {};
    int shift = 0;
    if (p != end) {
        // More than one character after the digits, as in "12KB", is refused.
        if (p + 1 != end) return {};
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 'K':
            shift = 10;
            break;
        case 'M':
            shift = 20;
            break;
        case 'G':
            shift = 30;
            break;
        default:
            return {};
        }
    }
    // The shifted value must still fit an int64. With G, n may be at most kMax >> 30 = 8589934591.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (n > kMax >> shift) return {};
    return static_cast<std::int64_t>(n << shift);
}

// The checks run in the order below, and the first one that fails ends the call.
std::optional<ListSelection> MakeListSelection(const ListOptions& o, const FileTypeTable& table) {
    ListSelection sel;
    if (!o.category.empty() && !o.group.empty()) {
        PrintError("give --category or --group, not both (a group lies within its category)");
        return {};
    }
    if (!o.category.empty()) {
        // An unknown name yields no code, and the error lists every valid category.
        const auto code = table.CategoryTypeCode(o.category);
        if (!code) {
            PrintError(fmt::format("unknown category \"{}\"; the categories are: {}", o.category,
                                   JoinNames(CategoryNames(table))));
            return {};
        }
        sel.typeCode = *code;
    } else if (!o.group.empty()) {
        const auto code = table.GroupTypeCode(o.group);
        if (!code) {
            PrintError(fmt::format("unknown type group \"{}\"; the groups are: {}", o.group,
                                   JoinNames(GroupNames(table))));
            return {};
        }
        sel.typeCode = *code;
    }

    TCustomFilter& f = sel.filter;
    // An empty word would match every name, since searching for an empty range always succeeds, so
    // it is refused rather than passed to NameMatcher.
    for (const auto& name : o.names)
        if (name.empty()) {
            PrintError("--name takes a pattern such as '*.txt' or a part of a name such as holiday");
            return {};
        }
    sel.names = o.names;

    if (o.minSize && o.maxSize) {
        PrintError("give --min-size or --max-size, not both (the filter holds one size test)");
        return {};
    }
    if (o.minSize || o.maxSize) {
        const std::string& text = o.minSize ? *o.minSize : *o.maxSize;
        const auto limit = ParseByteSize(text);
        if (!limit) {
            PrintError(fmt::format("{}: \"{}\" is not a size in bytes (a whole number, K, M or G allowed)",
                                   o.minSize ? "--min-size" : "--max-size", text));
            return {};
        }
        f.SizeOn = true;
        // The one size test takes its direction from whichever option was given.
        f.SizeMode = o.minSize ? kFilterAtLeast : kFilterAtMost;
        f.SizeLimit = *limit;
    }

    if (o.after || o.before) {
        // A file without a date (0) lies before 1980 and passes neither test.
        f.DateOn = true;
        f.DateKind = o.dateOf == "created" ? kFilterCreated : kFilterModified;
        // An open range to start with, so only the bound that was given narrows it.
        f.DateFrom = 0;
        f.DateTo = std::numeric_limits<double>::max();
        if (o.after) {
            const auto day = Day("--after", *o.after);
            if (!day) return {};
            f.DateFrom = *day;
        }
        if (o.before) {
            const auto day = Day("--before", *o.before);
            if (!day) return {};
            f.DateTo = *day;
        }
        // An --after on or past --before leaves no day in the range, e.g. --after 2020-03-01
        // --before 2020-03-01.
        if (f.DateFrom >= f.DateTo) {
            PrintError(fmt::format("no day lies from {} on and before {}", *o.after, *o.before));
            return {};
        }
    }

    // The hide flags are copied as given; the filter does the hiding.
    f.HideOverwritten = o.hideOverwritten;
    f.HideTemporary = o.hideTemporary;
    f.HideDamaged = o.hideDamaged;
    return sel;
}

} // namespace dorvane::cli
