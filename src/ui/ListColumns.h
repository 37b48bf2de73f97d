#pragma once
// Columns of the found-file list: seven named ones (the last, what the content check
// found, is ours), then an unnamed one that takes the width left over.

#include <array>

namespace dorvane::ui {

enum ListColumn : int {
    kColName,
    kColPath,
    kColStatus,
    kColSize,
    kColCreated,
    kColModified,
    kColContent,
    kColFill,
    kColumnCount
};

inline constexpr int kMinNameWidth = 80; // "Filename" and "Path" (cw0, cw1)
inline constexpr int kDefaultNameWidth = 200;
inline constexpr int kDefaultPathWidth = 200;
inline constexpr std::array<int, 5> kFixedWidths{75, 75, 110, 115, 110}; // Status .. Content
inline constexpr int kScrollBarAllowance = 20;

// Width of the last column: the client width less the named columns and, when the rows
// do not fit vertically, the scroll bar; never below 0.
inline int FillColumnWidth(int clientWidth, const std::array<int, kColFill>& named, bool rowsOverflow) {
    int rest = clientWidth - (rowsOverflow ? kScrollBarAllowance : 0);
    for (int w : named)
        rest -= w;
    return rest > 0 ? rest : 0;
}

// A stored width (cw0, cw1) as the list uses it: unset gives the default, at least 80.
inline int StoredColumnWidth(int stored, int fallback) {
    if (stored <= 0) return fallback;
    return stored < kMinNameWidth ? kMinNameWidth : stored;
}

} // namespace dorvane::ui
