#include "cli/FoundFilesOutput.h"

#include <algorithm>
#include <unistd.h>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/JsonObject.h"
#include "base/Utf8.h"
#include "cli/BodyFile.h"
#include "cli/TerminalFit.h"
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

// One line of the table as text, before it is fitted.
struct TableRow {
    std::string name, folder, size, status, modified, content, contentState;
};

TableRow RowTexts(const FileInfo& f, const Texts& texts) {
    std::string state = ContentStateText(f.Content, texts);
    return {PrintableUtf8(f.Name),
            PrintableUtf8(f.FolderText()),
            std::to_string(f.Size),
            ConditionText(f.Condition, texts),
            FormatLocalDateTime(f.Modified),
            ContentColumnText(f, texts),
            std::move(state)};
}

const TableRow kHeader{"Filename", "Path", "Size", "Status", "Modified", "Content", "Content"};

// The least a shortened name and path keep: shorter, they tell too little, and a column
// goes instead.
constexpr std::size_t kNameLeast = 24;
constexpr std::size_t kPathLeast = 16;

// The widths of the table's columns on a terminal; 0 for a column left out.
struct TableLayout {
    std::size_t name = 0, folder = 0, size = 0, status = 0, modified = 0, content = 0;
};

// Fits the table into width columns. Names and paths are shortened in the middle first
// (down to kNameLeast and kPathLeast), a content check's detail leaves only its state; when that is
// not enough, Modified goes, then Content, then Status, then Path.
TableLayout FitTable(const std::vector<TableRow>& rows, std::size_t width) {
    TableLayout want;
    std::size_t stateWant = 0;
    for (const auto& r : rows) {
        want.name = std::max(want.name, TextColumns(r.name));
        want.folder = std::max(want.folder, TextColumns(r.folder));
        want.size = std::max(want.size, TextColumns(r.size));
        want.status = std::max(want.status, TextColumns(r.status));
        want.modified = std::max(want.modified, TextColumns(r.modified));
        want.content = std::max(want.content, TextColumns(r.content));
        stateWant = std::max(stateWant, TextColumns(r.contentState));
    }
    for (int drop = 0; drop <= 4; ++drop) {
        TableLayout t;
        t.size = want.size;
        t.modified = drop < 1 ? want.modified : 0;
        t.content = drop < 2 ? stateWant : 0;
        t.status = drop < 3 ? want.status : 0;
        const bool folder = drop < 4;
        std::size_t fixed = 1 + t.size; // the name's space before Size
        for (std::size_t w : {t.status, t.modified, t.content})
            if (w) fixed += 1 + w;
        if (folder) fixed += 1;
        const std::size_t room = width > fixed ? width - fixed : 0;
        if (!folder) {
            t.name = std::max<std::size_t>(std::min(room, want.name), 1);
            return t;
        }
        const std::size_t least = std::min(want.name, kNameLeast) + std::min(want.folder, kPathLeast);
        if (room < least) continue;
        if (room >= want.name + want.folder) {
            t.name = want.name;
            t.folder = want.folder;
            // What is left shows the content check's detail.
            if (t.content) t.content += std::min(room - want.name - want.folder, want.content - t.content);
        } else {
            // The name, which tells files apart, takes up to three fifths; the path the rest,
            // and never less than its least.
            t.name = std::min(want.name, std::max(room * 3 / 5, room > want.folder ? room - want.folder : 0));
            t.name = std::min(t.name, room - std::min(want.folder, kPathLeast));
            t.folder = room - t.name;
        }
        return t;
    }
    return {};
}

// The table: on a terminal, one line per file whatever its width; elsewhere (scripts) every
// column whole.
void PrintTable(const Session& session, const std::vector<std::uint32_t>& rows, std::FILE* out) {
    const Catalogue& cat = session.catalogue;
    const std::size_t width = TerminalColumns(::fileno(out));
    if (width == 0) {
        const auto line = [out](const TableRow& r) {
            fmt::print(out, "{:<40} {:<40} {:>12} {:<12} {:<19} {}\n", r.name, r.folder, r.size, r.status,
                       r.modified, r.content);
        };
        line(kHeader);
        for (auto pos : rows)
            line(RowTexts(cat.At(pos), session.texts));
        return;
    }
    // The widths come from every row, so the rows are held once made (a terminal's list).
    std::vector<TableRow> texts;
    texts.reserve(rows.size() + 1);
    texts.push_back(kHeader);
    for (auto pos : rows)
        texts.push_back(RowTexts(cat.At(pos), session.texts));
    const TableLayout t = FitTable(texts, width);
    std::string s;
    for (const auto& r : texts) {
        s = FitPadded(r.name, t.name);
        if (t.folder) s += ' ' + FitPadded(r.folder, t.folder);
        s += ' ' + std::string(t.size - std::min(t.size, TextColumns(r.size)), ' ') + r.size;
        if (t.status) s += ' ' + FitPadded(r.status, t.status);
        if (t.modified) s += ' ' + FitPadded(r.modified, t.modified);
        if (t.content) s += ' ' + (TextColumns(r.content) <= t.content ? r.content : r.contentState);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        s += '\n';
        std::fwrite(s.data(), 1, s.size(), out);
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
        PrintTable(session, rows, out);
    }
    return rows.size();
}

} // namespace dorvane::cli
