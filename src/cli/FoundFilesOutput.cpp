#include "cli/FoundFilesOutput.h"

#include <algorithm>
#include <unistd.h>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/JsonObject.h"
#include "base/Utf8.h"
#include "cli/BodyFile.h"
#include "cli/TerminalFit.h"
#include "engine/DateText.h"
#include "view/FileTypeTable.h"

namespace dorvane::cli {

namespace {

constexpr std::size_t kWideColumns = 40;   // name and path where nothing has to be shortened
constexpr std::size_t kNarrowColumns = 12; // the least a shortened name or path keeps
constexpr std::size_t kSizeColumns = 12;
constexpr std::size_t kStatusColumns = 12;
constexpr std::size_t kModifiedColumns = 19;

// The widths of the table's columns; 0 for a column left out.
struct TableLayout {
    std::size_t name = kWideColumns, folder = kWideColumns;
    bool status = true, modified = true;
};

// Fits the table into width columns (0: no limit). Names and paths are shortened first;
// when they would keep fewer than kNarrowColumns, Modified goes, then Status, then Path.
TableLayout FitTable(const Catalogue& cat, const std::vector<std::uint32_t>& rows, std::size_t width) {
    TableLayout t;
    if (width == 0) return t;
    std::size_t nameWant = 8, folderWant = 4;
    for (auto pos : rows) {
        const FileInfo& f = cat.At(pos);
        nameWant = std::max(nameWant, TextColumns(PrintableUtf8(f.Name)));
        folderWant = std::max(folderWant, TextColumns(PrintableUtf8(f.FolderText())));
    }
    nameWant = std::max(nameWant, kWideColumns);
    folderWant = std::max(folderWant, kWideColumns);
    for (int drop = 0;; ++drop) {
        t.modified = drop < 1;
        t.status = drop < 2;
        const bool folder = drop < 3;
        std::size_t fixed = 1 + kSizeColumns;
        if (t.status) fixed += 1 + kStatusColumns;
        if (t.modified) fixed += 1 + kModifiedColumns;
        if (folder) fixed += 1;
        const std::size_t room = width > fixed ? width - fixed : 0;
        if (!folder) {
            t.folder = 0;
            t.name = std::max<std::size_t>(std::min(room, nameWant), 1);
            return t;
        }
        if (room >= nameWant + folderWant) {
            t.name = nameWant;
            t.folder = folderWant;
            return t;
        }
        if (room >= 2 * kNarrowColumns) {
            // Each keeps half the room, or all it wants when that is less.
            t.name = std::min(nameWant, std::max(room / 2, room - std::min(folderWant, room)));
            t.folder = room - t.name;
            return t;
        }
    }
}

// terminal: the field goes to a terminal, where control characters from disk are shown
// escaped rather than obeyed; a file keeps them (quoted).
std::string CsvField(const std::string& text, bool terminal) {
    const std::string s = terminal ? PrintableUtf8(text) : ValidUtf8(text);
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

const char* TimeZoneName(const FileInfo& f) {
    return TimesAreUtc(f.Source) ? "UTC" : "local";
}

const char* SourceName(int source) {
    switch (source) {
    case 1:
        return "fat";
    case 2:
        return "fat32";
    case 3:
        return "ntfs";
    case 4:
        return "raw-fat";
    case 5:
        return "raw-ntfs";
    case 6:
        return "carved";
    default:
        return "unknown";
    }
}

// A record may stand in more than one category (an extension of two groups).
std::vector<std::string> CategoryNames(const FileInfo& f, const FileTypeTable& table) {
    std::vector<std::string> names;
    const auto& cats = table.Categories();
    for (std::size_t n = 0; n < cats.size(); ++n)
        if (f.InCategory(static_cast<unsigned>(n))) names.push_back(cats[n].Name);
    return names;
}

std::string JoinCategories(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names)
        s += (s.empty() ? "" : ";") + n;
    return s;
}

// A time as ISO 8601, or null where none is known (a carved file, a FAT entry without one).
void TimeField(JsonObject& obj, std::string_view key, double localDateTime, const FileInfo& f, long offset) {
    const std::string text = IsoDateTime(localDateTime, f.Source, offset);
    if (text.empty())
        obj.Null(key);
    else
        obj.Text(key, text);
}

// Folder and name a recycle bin's file had on the disk before its index gave the original
// back; both empty for every other file.
std::pair<std::string, std::string> DiskFolderAndName(const FileInfo& f) {
    if (!f.DiskPath) return {};
    const std::string& p = *f.DiskPath;
    const std::size_t slash = p.rfind('\\');
    if (slash == std::string::npos) return {std::string(), p};
    return {p.substr(0, slash + 1), p.substr(slash + 1)};
}

// The table: on a terminal, one line per file whatever its width; elsewhere (scripts) every
// column whole.
void PrintTable(const Session& session, const std::vector<std::uint32_t>& rows, std::FILE* out) {
    const Catalogue& cat = session.catalogue;
    const std::size_t width = TerminalColumns(::fileno(out));
    const TableLayout layout = FitTable(cat, rows, width);
    const auto line = [&](const std::string& name, const std::string& folder, const std::string& size,
                          const std::string& status, const std::string& modified) {
        if (width == 0) {
            fmt::print(out, "{:<40} {:<40} {:>12} {:<12} {:<19}\n", name, folder, size, status, modified);
            return;
        }
        std::string s = FitPadded(name, layout.name);
        if (layout.folder) s += ' ' + FitPadded(folder, layout.folder);
        s += fmt::format(" {:>12}", size);
        if (layout.status) s += ' ' + FitPadded(status, kStatusColumns);
        if (layout.modified) s += ' ' + FitPadded(modified, kModifiedColumns);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        s += '\n';
        std::fwrite(s.data(), 1, s.size(), out);
    };
    line("Filename", "Path", "Size", "Status", "Modified");
    for (auto pos : rows) {
        const FileInfo& f = cat.At(pos);
        line(PrintableUtf8(f.Name), PrintableUtf8(f.FolderText()), std::to_string(f.Size),
             ConditionText(f.Condition, session.texts), FormatLocalDateTime(f.Modified));
    }
}

} // namespace

std::size_t PrintFoundFiles(Session& session, const FileTypeTable& table,
                            const std::vector<std::uint32_t>& rows, OutputFormat format, std::FILE* out) {
    const Catalogue& cat = session.catalogue;
    const long offset = session.utcOffset;
    if (format == OutputFormat::BodyFile) {
        for (auto pos : rows) {
            const std::string line = BodyFileLine(cat.At(pos), offset);
            std::fwrite(line.data(), 1, line.size(), out);
        }
    } else if (format == OutputFormat::Json) {
        // One object per line, written as it is made: no document of a million files is
        // held in memory. Bytes of names that are not UTF-8 come out as U+FFFD.
        std::fputs("[", out);
        bool first = true;
        std::string line;
        for (auto pos : rows) {
            const FileInfo& f = cat.At(pos);
            // Keys in name order, as the listing has always had them.
            line.clear();
            JsonObject obj(line);
            obj.Number("aux_cluster", f.AuxCluster);
            obj.Number("aux_offset", f.AuxOffset);
            obj.Texts("categories", CategoryNames(f, table));
            obj.Text("condition", ConditionText(f.Condition, session.texts));
            obj.Number("condition_value", f.Condition);
            TimeField(obj, "created", f.Created, f, offset);
            if (f.DiskPath) {
                const auto [diskFolder, diskName] = DiskFolderAndName(f);
                obj.Text("disk_folder", diskFolder);
                obj.Text("disk_name", diskName);
            } else {
                obj.Null("disk_folder");
                obj.Null("disk_name");
            }
            obj.Number("drive_index", f.DriveIndex);
            obj.Text("drive_letter", std::string_view(&f.DriveLetter, 1));
            obj.Bool("encrypted", f.Encrypted);
            obj.Bool("exists", f.Exists);
            obj.Text("folder", f.FolderText());
            obj.Text("group", table.GroupNameOf(f.TypeIndex));
            obj.Number("location", f.Location);
            TimeField(obj, "modified", f.Modified, f, offset);
            obj.Text("name", f.Name);
            obj.Number("parent_id", f.ParentId);
            obj.Number("position", static_cast<std::int64_t>(pos));
            obj.Number("record_id", f.RecordId);
            obj.Number("record_sector", f.RecordSector);
            obj.Number("size", f.Size);
            obj.Number("source", f.Source);
            obj.Text("source_name", SourceName(f.Source));
            obj.Text("time_zone", TimeZoneName(f));
            obj.End();
            std::fputs(first ? "\n  " : ",\n  ", out);
            first = false;
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fputs(first ? "]\n" : "\n]\n", out);
    } else if (format == OutputFormat::Csv) {
        const bool tty = ::isatty(::fileno(out)) == 1;
        const auto field = [tty](const std::string& text) { return CsvField(text, tty); };
        std::fprintf(out, "name,folder,size,condition,condition_value,created,modified,source,record_id,"
                          "categories,group,disk_name,disk_folder,time_zone\n");
        for (auto pos : rows) {
            const FileInfo& f = cat.At(pos);
            const auto [diskFolder, diskName] = DiskFolderAndName(f);
            fmt::print(out, "{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", field(f.Name),
                       field(f.FolderText()), f.Size, field(ConditionText(f.Condition, session.texts)),
                       f.Condition, IsoDateTime(f.Created, f.Source, offset),
                       IsoDateTime(f.Modified, f.Source, offset), SourceName(f.Source), f.RecordId,
                       field(JoinCategories(CategoryNames(f, table))),
                       field(std::string(table.GroupNameOf(f.TypeIndex))), field(diskName), field(diskFolder),
                       TimeZoneName(f));
        }
    } else {
        PrintTable(session, rows, out);
    }
    return rows.size();
}

} // namespace dorvane::cli
