/*
 * Builds a DFXML recovery report in memory. Add turns each record tried into an Entry holding its
 * volume path, size, deleted flag, ISO times and RecoveredFile. Text then writes all entries after
 * a creator block and a source list taken from the session's selected drives. Each piece of text
 * from disk or from the user goes through Xml, which makes it printable and then escapes the five
 * XML special characters. Byte runs come from the reader's runs when there are any, otherwise from
 * the single image offset a carved record gives.
 */
#include "cli/DfxmlReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/ReadResult.h"
#include "base/Utf8.h"
#include "content/ContentCheck.h"
#include "engine/DateText.h"
#include "engine/FileInfo.h"

namespace dorvane::cli {

namespace {

// Carved out of an NTFS file record: its bytes are not where its Location points.
constexpr std::int32_t kCarvedFromRecord = -7;

// Text from disk or from the user, fit for an XML element or attribute.
std::string Xml(const std::string& text) {
    std::string out;
    // Escaping works on the printable form. Only ASCII characters are replaced, so multibyte UTF-8
    // passes through byte by byte.
    for (const char c : PrintableUtf8(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// "C:\Docs\" + "a.txt" as the volume names it: "Docs/a.txt".
std::string VolumePath(const FileInfo& f) {
    // Example: "C:\Docs\" has its first backslash at index 2, which leaves "Docs\", then "Docs/",
    // plus "a.txt". A folder without a backslash becomes empty, leaving just the name.
    std::string folder = f.FolderText();
    const std::size_t root = folder.find('\\');
    folder = root == std::string::npos ? std::string() : folder.substr(root + 1);
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder + f.Name;
}

const char* Outcome(const RecoveredFile& r) {
    // kReadOk means restored and a saved raw EFS stream is named as such. Anything else is partial
    // if any bytes were written, otherwise failed.
    if (r.code == kReadOk) return "restored";
    if (r.code == kReadEfsRawSaved) return "raw-encrypted-stream";
    return r.bytes > 0 ? "partial" : "failed";
}

} // namespace

// The start time is fixed when the report object is made, not when Text runs.
DfxmlReport::DfxmlReport() : started_(UtcNowText()) {}

void DfxmlReport::Add(const FileInfo& record, const RecoveredFile& result, long utcOffsetSeconds) {
    Entry e;
    e.filename = VolumePath(record);
    e.filesize = record.Size;
    // The <unalloc> flag is the inverse of Exists.
    e.deleted = !record.Exists;
    // Only a carved record whose bytes really lie at Location gets an image offset. One cut out of
    // an NTFS file record, or one with a negative Location, gets none, so no run is invented for
    // it.
    if (record.Source == kSourceCarved && record.RecordId != kCarvedFromRecord && record.Location >= 0)
        e.imageOffset = record.Location;
    // An empty time string here makes Text leave out <mtime> or <crtime>.
    e.modified = IsoDateTime(record.Modified, record.Source, utcOffsetSeconds);
    e.created = IsoDateTime(record.Created, record.Source, utcOffsetSeconds);
    e.result = result;
    entries_.push_back(std::move(e));
}

// The runs the reader placed, cut to what the file holds; a carved file is one run.
std::string DfxmlReport::ByteRuns(const Entry& e, const RecoveredFile& r) {
    std::string runs;
    const auto add = [&](std::int64_t fileOffset, std::int64_t imageOffset, std::int64_t length) {
        // Runs are cut to the bytes actually written. A run at file offset 4096 of length 8192
        // with 6000 bytes written gives len 1904. A run starting past the end, or with a negative
        // image offset, is dropped.
        const std::int64_t len = std::min(length, r.bytes - fileOffset);
        if (len <= 0 || imageOffset < 0) return;
        runs += fmt::format("      <byte_run file_offset=\"{}\" img_offset=\"{}\" len=\"{}\"/>\n", fileOffset,
                            imageOffset, len);
    };
    if (!r.runs.empty()) {
        for (const ByteRun& run : r.runs)
            add(run.fileOffset, run.deviceOffset, run.length);
    } else if (e.imageOffset >= 0) {
        // A carved file's data is one piece, so one run at file offset 0 covers all bytes written.
        add(0, e.imageOffset, r.bytes);
    }
    // The <byte_runs> wrapper appears only around at least one run.
    return runs.empty() ? runs : "    <byte_runs>\n" + runs + "    </byte_runs>\n";
}

std::string DfxmlReport::Text(const Session& session) const {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\" "
                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dorvane=\"urn:dorvane:dfxml\" "
                    "version=\"1.2.0\">\n"
                    "  <metadata>\n    <dc:type>Recovery report</dc:type>\n  </metadata>\n";
    x += fmt::format("  <creator version=\"1.0\">\n    <program>dorvane-cli</program>\n"
                     "    <version>{}</version>\n    <execution_environment>\n"
                     "      <start_time>{}</start_time>\n    </execution_environment>\n  </creator>\n",
                     Xml(DORVANE_VERSION), started_);
    // Each image or device the checked drives were read from, once.
    x += "  <source>\n";
    // A device holding several selected volumes is listed once.
    std::vector<std::string> named;
    for (const DriveInfo& d : session.drives) {
        // Unselected drives and drives with no device name add no image.
        if (!d.Selected || d.DeviceName.empty()) continue;
        if (std::find(named.begin(), named.end(), d.DeviceName) != named.end()) continue;
        named.push_back(d.DeviceName);
        x += "    <image_filename>" + Xml(d.DeviceName) + "</image_filename>\n";
    }
    x += "  </source>\n";
    for (const Entry& e : entries_) {
        const RecoveredFile& r = e.result;
        x += "  <fileobject>\n";
        x += "    <filename>" + Xml(e.filename) + "</filename>\n";
        x += fmt::format("    <filesize>{}</filesize>\n", e.filesize);
        x += fmt::format("    <unalloc>{}</unalloc>\n", e.deleted ? 1 : 0);
        if (!e.modified.empty()) x += "    <mtime>" + e.modified + "</mtime>\n";
        if (!e.created.empty()) x += "    <crtime>" + e.created + "</crtime>\n";
        x += ByteRuns(e, r);
        // The digest element appears only when the recovery produced a hash.
        if (!r.sha256.empty()) x += "    <hashdigest type=\"sha256\">" + r.sha256 + "</hashdigest>\n";
        x += fmt::format("    <outcome>{}</outcome>\n", Outcome(r));
        // What the content check found of the bytes written, and what failed.
        if (r.content == ContentState::Damaged)
            x += fmt::format("    <dorvane:content state=\"{}\">{}</dorvane:content>\n",
                             ContentStateName(r.content), Xml(r.contentDamage));
        else
            x += fmt::format("    <dorvane:content state=\"{}\"/>\n", ContentStateName(r.content));
        x += fmt::format("    <bytes_written>{}</bytes_written>\n", r.bytes);
        // <recovered_path> appears only when the file was written somewhere.
        if (!r.path.empty()) x += "    <recovered_path>" + Xml(r.path) + "</recovered_path>\n";
        x += "  </fileobject>\n";
    }
    x += "</dfxml>\n";
    return x;
}

bool DfxmlReport::Write(std::FILE* out, const Session& session, std::string& error) const {
    const std::string text = Text(session);
    // Either a short write or a failed flush counts as failure, and errno's text becomes the
    // reason.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace dorvane::cli
