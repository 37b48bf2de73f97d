/*
 * Reads one variant's damage table into rows keyed by path, skipping the header line. Columns are
 * taken in order, and exact is true only when the sixth column reads "yes".
 */
#include "support/DamageTable.h"

#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace dorvane::test {

std::map<std::string, DamageRow> LoadDamageTable(const std::string& variant) {
    std::map<std::string, DamageRow> rows;
    std::ifstream in(FixturePath("damage/" + variant + ".files.tsv"));
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::string path, exact;
        DamageRow r;
        std::getline(ss, path, '\t');
        std::getline(ss, r.state, '\t');
        std::getline(ss, r.overwritten, '\t');
        std::getline(ss, r.content, '\t');
        std::getline(ss, r.entry, '\t');
        std::getline(ss, exact, '\t');
        r.exact = exact == "yes";
        // A path listed twice keeps its last row; a short line leaves the later fields empty.
        rows[path] = r;
    }
    return rows;
}

} // namespace dorvane::test
