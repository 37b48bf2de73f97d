#pragma once
// Fitting lines to a terminal's width: the width itself, and text shortened in the middle.

#include <cstddef>
#include <string>

namespace dorvane::cli {

// The columns of the terminal on fd: its window size, else $COLUMNS, else 80; 0 when fd
// is no terminal (a file or pipe takes whole lines).
std::size_t TerminalColumns(int fd);

// Columns UTF-8 text takes on a terminal: two for a wide (East Asian) character, none
// for a combining mark, one for the others.
std::size_t TextColumns(const std::string& text);

// text in at most columns, shortened in the middle with "…" so both ends stay readable.
std::string FitMiddle(const std::string& text, std::size_t columns);

// text in exactly columns: shortened in the middle, or padded on the right.
std::string FitPadded(const std::string& text, std::size_t columns);

} // namespace dorvane::cli
