#pragma once
// Which found files scan lists, recover recovers and preview shows: one category or type
// group of the file-type table, names (NameMatch.h), and the filter (size, dates,
// overwritten and temporary files).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/CustomFilter.h"
#include "view/FileTypeTable.h"

namespace CLI {
class App;
}

namespace dorvane {
class Session;
}

namespace dorvane::cli {

struct ListOptions {
    std::string category;
    std::string group;
    std::vector<std::string> names;
    std::optional<std::string> minSize;
    std::optional<std::string> maxSize;
    std::optional<std::string> after;
    std::optional<std::string> before;
    std::string dateOf = "modified";
    bool hideOverwritten = false;
    bool hideTemporary = false;
    bool hideDamaged = false;
};

// What BuildFilteredView is given, and the names asked for (none: every name).
struct ListSelection {
    std::uint32_t typeCode = kTypeCodeAll;
    TCustomFilter filter;
    std::vector<std::string> names;
};

void AddListOptions(CLI::App& cmd, ListOptions& o);

// The selection the options ask for, or nothing after printing why they make no sense
// (unknown names, a bad size or date, both size limits).
std::optional<ListSelection> MakeListSelection(const ListOptions& o, const FileTypeTable& table);

// Classifies the catalogue by table and returns the positions of the files the selection
// keeps, in the order of the list.
std::vector<std::uint32_t> SelectFoundFiles(Session& session, FileTypeTable& table,
                                            const ListSelection& selection);

// A size in bytes: a whole number, optionally followed by K, M or G (powers of 1024).
std::optional<std::int64_t> ParseByteSize(const std::string& text);

} // namespace dorvane::cli
