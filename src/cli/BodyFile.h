#pragma once
// The found files in The Sleuth Kit's body-file format (3.x), for mactime:
// MD5|name|inode|mode_as_string|UID|GID|size|atime|mtime|ctime|crtime, times in seconds
// since 1970 UTC, 0 where the file system gave none.

#include <cstdio>
#include <string>

namespace dorvane {
struct FileInfo;
}

namespace dorvane::cli {

// One line for f. FAT times are taken as local to utcOffsetSeconds, as restored files'
// times are.
std::string BodyFileLine(const FileInfo& f, long utcOffsetSeconds);

} // namespace dorvane::cli
