#pragma once
// A found file's times as text and numbers for people and for other tools. The records
// hold local TDateTime values (days since 1899-12-30). NTFS stores UTC, turned into local
// time with the offset taken at start-up, so its instant is known again. FAT stores the
// wall-clock time of whoever wrote the file, in a zone nobody recorded.

#include <cstdint>
#include <string>

namespace dorvane {

struct CivilDay {
    int year = 0, month = 0, day = 0;
};
// The proleptic Gregorian day that lies days after 1970-01-01.
CivilDay CivilFromDays(std::int64_t days);

// "YYYY-MM-DD HH:MM:SS"; "" for 0 (no date) and for values before 1899-12-30 or after 9999.
std::string FormatLocalDateTime(double localDateTime);

// Whether a record of this source kind holds a known instant (NTFS, carved files dated by
// this machine's clock) rather than a wall-clock time of unknown zone (FAT).
bool TimesAreUtc(int source);

// ISO 8601: "2020-01-01T11:56:00Z" where the instant is known, else the local time without
// a zone ("2020-01-01T12:56:00"); "" for no date.
std::string IsoDateTime(double localDateTime, int source, long utcOffsetSeconds);

// Seconds since 1970-01-01 UTC, FAT times taken as local to utcOffsetSeconds (as restored
// file times are); 0 for no date.
std::int64_t UnixTime(double localDateTime, long utcOffsetSeconds);

// The present moment in UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcNowText();

} // namespace dorvane
