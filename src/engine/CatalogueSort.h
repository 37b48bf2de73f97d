#pragma once
// Ordering of found-file records by one column of the file list.

#include <span>

#include "engine/FileInfo.h"

namespace dorvane {

// Reorders records in place by column 0..5 (name, path, status, size, created,
// modified); direction 0 is the list's ascending state, 1 its descending one. Any other
// column leaves the order alone. Quicksort with the middle element as pivot; records
// with equal keys keep their order, so sorting twice changes nothing.
void SortFileRecords(std::span<FileInfo*> records, int column, int direction);

} // namespace dorvane
