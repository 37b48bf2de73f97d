#pragma once
// damage/VARIANT.files.tsv of the damaged fixtures: for every path of the sound image's
// manifest, what became of it in the damaged variant.

#include <map>
#include <string>

namespace dorvane::test {

struct DamageRow {
    std::string state;       // live, deleted
    std::string overwritten; // no, partly, fully: a newer file took its clusters (no damage)
    std::string content;     // intact, damaged, lost, none
    std::string entry;       // whether what finds the file survives
    bool exact = false;      // its bytes survive the damage and nothing overwrote them
};

std::map<std::string, DamageRow> LoadDamageTable(const std::string& variant);

} // namespace dorvane::test
