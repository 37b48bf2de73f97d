#include "cli/FoundFilesOutput.h"

#include <unistd.h>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/JsonObject.h"
#include "base/Utf8.h"
#include "cli/BodyFile.h"
#include "content/ContentCheck.h"
#include "engine/DateText.h"
#include "view/FileTypeTable.h"

namespace dorvane::cli {

namespace {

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

// "Verified", or "Damaged: JPEG ends at row 412 of 768".
std::string ContentColumnText(const FileInfo& f, const Texts& texts) {
    std::string text = ContentStateText(f.Content, texts);
    if (f.ContentDamage) text += ": " + PrintableUtf8(*f.ContentDamage);
    return text;
}

} // namespace

std::size_t PrintFoundFiles(Session& session, const FileTypeTable& table, OutputFormat format,
                            std::FILE* out) {
    const Catalogue& cat = session.catalogue;
    const auto& rows = cat.ViewRows();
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
            obj.Text("content", ContentStateName(f.Content));
            if (f.ContentDamage)
                obj.Text("content_damage", *f.ContentDamage);
            else
                obj.Null("content_damage");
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
                          "categories,group,disk_name,disk_folder,time_zone,content,content_damage\n");
        for (auto pos : rows) {
            const FileInfo& f = cat.At(pos);
            const auto [diskFolder, diskName] = DiskFolderAndName(f);
            fmt::print(out, "{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", field(f.Name),
                       field(f.FolderText()), f.Size, field(ConditionText(f.Condition, session.texts)),
                       f.Condition, IsoDateTime(f.Created, f.Source, offset),
                       IsoDateTime(f.Modified, f.Source, offset), SourceName(f.Source), f.RecordId,
                       field(JoinCategories(CategoryNames(f, table))),
                       field(std::string(table.GroupNameOf(f.TypeIndex))), field(diskName), field(diskFolder),
                       TimeZoneName(f), ContentStateName(f.Content),
                       field(f.ContentDamage ? *f.ContentDamage : std::string()));
        }
    } else {
        std::fprintf(out, "%s\n",
                     fmt::format("{:<40} {:<40} {:>12} {:<12} {:<19} {}", "Filename", "Path", "Size",
                                 "Status", "Modified", "Content")
                         .c_str());
        for (auto pos : rows) {
            const FileInfo& f = cat.At(pos);
            fmt::print(out, "{:<40} {:<40} {:>12} {:<12} {:<19} {}\n", PrintableUtf8(f.Name),
                       PrintableUtf8(f.FolderText()), f.Size, ConditionText(f.Condition, session.texts),
                       FormatLocalDateTime(f.Modified), ContentColumnText(f, session.texts));
        }
    }
    return rows.size();
}

} // namespace dorvane::cli
