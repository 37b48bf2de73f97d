// PDF: the cross-reference sections, from the last "startxref" back along each /Prev,
// must point at the objects they list: "N G obj" at each in-use entry's offset. Both
// forms are read: classic tables and cross-reference streams (Flate, PNG predictors).

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/MessageIds.h"
#include "content/CheckKit.h"

namespace dorvane::check {

namespace {

// CheckPdf looks for "startxref" only in the last kTail bytes; a file shorter than that is
// searched whole.
constexpr std::uint64_t kTail = 4096;     // "startxref" lies in the last bytes
constexpr std::size_t kMaxSections = 256; // a /Prev chain longer than this loops
// The total entry count of one classic section over all its subsections. ClassicSection tests
// count > kMaxEntries - entries, so the running sum cannot overflow.
constexpr std::uint64_t kMaxEntries = 10'000'000;
// Inflate fails once its output reaches this size without the stream ending, and an unfiltered
// stream longer than this is Unreadable.
constexpr std::size_t kMaxStreamBytes = 64u << 20; // a decoded cross-reference stream
// Nesting of arrays and dictionaries beyond this makes SkipObject report broken syntax, which
// bounds its recursion.
constexpr int kMaxDepth = 32;
// Also bounds how far one literal string may run in SkipString.
constexpr std::uint64_t kMaxDictBytes = 1u << 20;
// ObjectAt reads this many bytes at the listed offset and skips the white space at their start.
constexpr std::uint64_t kMaxLeadingSpace = 64; // writers that point at the line before

// The six PDF white-space bytes: NUL, tab, LF, FF, CR and space.
bool Space(std::uint8_t c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// These end names and runs of regular characters; '%' also starts a comment, which SkipSpace
// passes to the line end.
bool Delimiter(std::uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool Digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// Tokens of PDF syntax over a window, as far as the cross-reference structures need.
class Lexer {
  public:
    // The lexer holds only the window and a position. Bytes come through ByteWindow::Byte, so the
    // end of the data or a stopped window both look like no byte (nullopt).
    Lexer(ByteWindow& w, std::uint64_t at) : w_(w), at_(at) {}

    std::uint64_t At() const { return at_; }
    void Seek(std::uint64_t at) { at_ = at; }
    std::optional<std::uint8_t> Peek(std::uint64_t ahead = 0) {
        std::uint8_t c = 0;
        if (!w_.Byte(at_ + ahead, c)) return std::nullopt;
        return c;
    }
    // A comment runs up to its CR or LF, and that byte is then passed as space. The guard caps the
    // loop at 2^20 rounds; a longer run of space leaves the lexer still on space.
    void SkipSpace() {
        for (int guard = 0; guard < 1 << 20; ++guard) {
            const auto c = Peek();
            if (!c) return;
            if (*c == '%') {
                while (const auto d = Peek()) {
                    if (*d == 10 || *d == 13) break;
                    ++at_;
                }
            } else if (Space(*c)) {
                ++at_;
            } else {
                return;
            }
        }
    }
    // A non-negative integer; none (position kept) when the next token is not one.
    std::optional<std::uint64_t> Integer() {
        SkipSpace();
        const std::uint64_t start = at_;
        std::uint64_t v = 0;
        int digits = 0;
        while (const auto c = Peek()) {
            if (!Digit(*c)) break;
            if (++digits > 19) break;
            v = v * 10 + (*c - '0');
            ++at_;
        }
        if (digits == 0 || digits > 19) {
            at_ = start;
            return std::nullopt;
        }
        return v;
    }
    // The word must be followed by white space, a delimiter or the end of the data, so "obj" does
    // not match "object". It reads one byte past the word to see which.
    bool Keyword(std::string_view word) {
        SkipSpace();
        const ByteReader r = w_.Get(at_, word.size() + 1);
        if (r.chars(0, word.size()) != word) return false;
        if (r.size() > word.size() && !Space(r.u8(word.size())) && !Delimiter(r.u8(word.size())))
            return false;
        at_ += word.size();
        return true;
    }
    // A name after its "/", without the slash.
    std::optional<std::string> Name() {
        SkipSpace();
        if (Peek() != '/') return std::nullopt;
        ++at_;
        std::string name;
        while (const auto c = Peek()) {
            if (Space(*c) || Delimiter(*c) || name.size() > 127) break;
            name.push_back(static_cast<char>(*c));
            ++at_;
        }
        return name;
    }
    // Passes over one object of any kind; false when the syntax breaks.
    bool SkipObject(int depth = 0) {
        SkipSpace();
        const auto c = Peek();
        if (!c || depth > kMaxDepth) return false;
        if (*c == '/') return Name().has_value();
        if (*c == '(') return SkipString();
        if (*c == '[') {
            ++at_;
            for (;;) {
                SkipSpace();
                const auto d = Peek();
                if (!d) return false;
                if (*d == ']') {
                    ++at_;
                    return true;
                }
                if (!SkipObject(depth + 1)) return false;
            }
        }
        if (*c == '<') {
            if (Peek(1) == '<') return SkipDictionary(depth + 1);
            while (const auto d = Peek()) { // a hex string
                ++at_;
                if (*d == '>') return true;
            }
            return false;
        }
        // Numbers, keywords (true, false, null, R): a run of regular characters.
        const std::uint64_t start = at_;
        while (const auto d = Peek()) {
            if (Space(*d) || Delimiter(*d)) break;
            ++at_;
        }
        return at_ > start;
    }
    // One value of a dictionary: any object, or an indirect reference "N G R".
    bool SkipValue() {
        SkipSpace();
        const std::uint64_t start = at_;
        if (Integer()) {
            const std::uint64_t after = at_;
            if (Integer() && Keyword("R")) return true;
            at_ = after;
            return true;
        }
        at_ = start;
        return SkipObject();
    }
    // Keys and values are passed alike as a flat run of objects until ">>". The 1 MiB cap counts
    // from just after "<<".
    bool SkipDictionary(int depth) {
        if (!Keyword("<<")) return false;
        const std::uint64_t start = at_;
        for (;;) {
            SkipSpace();
            if (at_ - start > kMaxDictBytes) return false;
            if (Peek() == '>' && Peek(1) == '>') {
                at_ += 2;
                return true;
            }
            if (!SkipObject(depth)) return false;
        }
    }

  private:
    // A backslash passes the byte after it, so escaped parentheses do not change the nesting
    // count. The string ends when the count returns to zero.
    bool SkipString() {
        ++at_; // "("
        int open = 1;
        for (std::uint64_t n = 0; n < kMaxDictBytes; ++n) {
            const auto c = Peek();
            if (!c) return false;
            ++at_;
            if (*c == '\\') {
                ++at_;
            } else if (*c == '(') {
                ++open;
            } else if (*c == ')' && --open == 0) {
                return true;
            }
        }
        return false;
    }

    ByteWindow& w_;
    std::uint64_t at_;
};

// What a cross-reference section's dictionary says that the check uses.
struct SectionInfo {
    // Empty when the key is absent or its value is a reference, as for xrefStream and length.
    std::optional<std::uint64_t> prev;
    std::optional<std::uint64_t> xrefStream; // /XRefStm of a hybrid file
    // Stream sections only.
    std::uint64_t size = 0;
    std::vector<std::uint64_t> widths;
    // Pairs of first object number and count; StreamSection fills in [0 Size] when it is absent.
    std::vector<std::uint64_t> index;
    // When empty, StreamSection reads to the end of the data, up to kMaxStreamBytes.
    std::optional<std::uint64_t> length;
    bool flate = false;
    bool otherFilter = false;
    std::uint64_t predictor = 1;
    std::uint64_t columns = 1;
};

// Integers of an array ("[0 12 30 4]"); false when something else is in it.
bool IntegerArray(Lexer& lx, std::vector<std::uint64_t>& out) {
    lx.SkipSpace();
    if (lx.Peek() != '[') return false;
    lx.Seek(lx.At() + 1);
    out.clear();
    for (std::size_t n = 0; n < 1u << 20; ++n) {
        lx.SkipSpace();
        if (lx.Peek() == ']') {
            lx.Seek(lx.At() + 1);
            return true;
        }
        const auto v = lx.Integer();
        if (!v) return false;
        out.push_back(*v);
    }
    return false;
}

// A value that is a direct integer, or an indirect reference (whose number is not
// needed): the integer when there is one.
std::optional<std::uint64_t> DirectInteger(Lexer& lx, bool& indirect) {
    indirect = false;
    const auto v = lx.Integer();
    if (!v) {
        lx.SkipValue();
        return std::nullopt;
    }
    const std::uint64_t after = lx.At();
    if (lx.Integer() && lx.Keyword("R")) {
        indirect = true;
        return std::nullopt;
    }
    lx.Seek(after);
    return v;
}

// Only Predictor and Columns are kept, and only from the first parameter dictionary. A missing or
// indirect value leaves 1. A value that is no dictionary is passed as one value.
bool ReadDecodeParms(Lexer& lx, SectionInfo& s) {
    lx.SkipSpace();
    if (lx.Peek() == '[') { // one set per filter: the first serves the Flate filter
        lx.Seek(lx.At() + 1);
        lx.SkipSpace();
    }
    if (!lx.Keyword("<<")) return lx.SkipValue();
    for (;;) {
        lx.SkipSpace();
        if (lx.Peek() == '>' && lx.Peek(1) == '>') {
            lx.Seek(lx.At() + 2);
            return true;
        }
        const auto key = lx.Name();
        if (!key) return false;
        bool indirect = false;
        if (*key == "Predictor") {
            s.predictor = DirectInteger(lx, indirect).value_or(1);
        } else if (*key == "Columns") {
            s.columns = DirectInteger(lx, indirect).value_or(1);
        } else if (!lx.SkipValue()) {
            return false;
        }
    }
}

// The dictionary at the lexer (after "trailer", or of a stream object).
bool ReadSectionDictionary(Lexer& lx, SectionInfo& s) {
    if (!lx.Keyword("<<")) return false;
    const std::uint64_t start = lx.At();
    for (;;) {
        lx.SkipSpace();
        if (lx.At() - start > kMaxDictBytes) return false;
        if (lx.Peek() == '>' && lx.Peek(1) == '>') {
            lx.Seek(lx.At() + 2);
            return true;
        }
        const auto key = lx.Name();
        if (!key) return false;
        bool indirect = false;
        if (*key == "Prev") {
            s.prev = DirectInteger(lx, indirect);
        } else if (*key == "XRefStm") {
            s.xrefStream = DirectInteger(lx, indirect);
        } else if (*key == "Size") {
            s.size = DirectInteger(lx, indirect).value_or(0);
        } else if (*key == "Length") {
            s.length = DirectInteger(lx, indirect);
        } else if (*key == "W") {
            if (!IntegerArray(lx, s.widths)) return false;
        } else if (*key == "Index") {
            if (!IntegerArray(lx, s.index)) return false;
        } else if (*key == "Filter") {
            lx.SkipSpace();
            const bool array = lx.Peek() == '[';
            if (array) lx.Seek(lx.At() + 1);
            int filters = 0;
            while (const auto name = lx.Name()) {
                ++filters;
                (*name == "FlateDecode" || *name == "Fl" ? s.flate : s.otherFilter) = true;
                if (!array) break;
            }
            if (array) {
                lx.SkipSpace();
                if (lx.Peek() != ']') return false;
                lx.Seek(lx.At() + 1);
            }
            // A Filter value that holds no name, such as null or a reference, is passed whole.
            if (filters == 0 && !lx.SkipValue()) return false;
        } else if (*key == "DecodeParms" || *key == "DP") {
            if (!ReadDecodeParms(lx, s)) return false;
        } else if (!lx.SkipValue()) {
            return false;
        }
    }
}

// Stopped when the window reports a stop while reading the object's first bytes.
enum class Found { Yes, No, Stopped };

// "number G obj" at offset, with a little leading white space allowed.
Found ObjectAt(ByteWindow& w, std::uint64_t offset, std::uint64_t number) {
    Lexer lx(w, offset);
    const ByteReader lead = w.Get(offset, kMaxLeadingSpace);
    if (w.Stopped()) return Found::Stopped;
    std::uint64_t skip = 0;
    while (skip < lead.size() && Space(lead.u8(skip)))
        ++skip;
    lx.Seek(offset + skip);
    const auto n = lx.Integer();
    if (!n || *n != number) return Found::No;
    if (!lx.Integer()) return Found::No;
    return lx.Keyword("obj") ? Found::Yes : Found::No;
}

// Counts are kept over every section of the chain. firstMissing holds the number of the first
// listed object that was not found, in reading order.
struct Tally {
    std::uint64_t listed = 0;
    std::uint64_t found = 0;
    std::optional<std::uint64_t> firstMissing;
    bool stopped = false;

    // An offset at or past the end of the data counts as missing without a read. After a stop,
    // later entries are neither counted nor read.
    void Entry(ByteWindow& objects, std::uint64_t number, std::uint64_t offset, std::uint64_t size) {
        if (stopped) return;
        ++listed;
        const Found f = offset < size ? ObjectAt(objects, offset, number) : Found::No;
        if (f == Found::Stopped) stopped = true;
        if (f == Found::Yes) ++found;
        if (f == Found::No && !firstMissing) firstMissing = number;
    }
};

// Entries are read as tokens (offset, generation, 'n' or 'f'), not as fixed 20-byte lines. Only
// in-use entries with a nonzero offset are checked. The section ends at "trailer", whose
// dictionary fills s. On a stop it returns true, and the caller then sees tally.stopped.
bool ClassicSection(Lexer& lx, ByteWindow& objects, std::uint64_t size, Tally& tally, SectionInfo& s) {
    std::uint64_t entries = 0;
    for (;;) {
        if (lx.Keyword("trailer")) return ReadSectionDictionary(lx, s);
        const auto first = lx.Integer();
        const auto count = lx.Integer();
        if (!first || !count || *count > kMaxEntries - entries) return false;
        entries += *count;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const auto offset = lx.Integer();
            const auto generation = lx.Integer();
            lx.SkipSpace();
            const auto kind = lx.Peek();
            if (!offset || !generation || (kind != 'n' && kind != 'f')) return false;
            lx.Seek(lx.At() + 1);
            if (kind == 'n' && *offset != 0) tally.Entry(objects, *first + i, *offset, size);
            if (tally.stopped) return true;
        }
    }
}

// Undoes the PNG predictors of a cross-reference stream (one byte per sample).
bool Unpredict(std::vector<std::uint8_t>& data, std::uint64_t columns) {
    const std::size_t row = static_cast<std::size_t>(columns) + 1;
    if (columns == 0 || columns > 1024 || data.size() % row != 0) return false;
    std::vector<std::uint8_t> prior(columns, 0);
    std::size_t out = 0;
    for (std::size_t r = 0; r < data.size(); r += row) {
        const std::uint8_t filter = data[r];
        for (std::size_t i = 0; i < columns; ++i) {
            const int a = i ? data[out + i - 1] : 0; // already decoded, written in place
            const int b = prior[i];
            const int c = i ? prior[i - 1] : 0;
            int x = data[r + 1 + i];
            switch (filter) {
            case 0:
                break;
            case 1:
                x += a;
                break;
            case 2:
                x += b;
                break;
            case 3:
                // Average: the floor of half the sum of left and above.
                x += (a + b) / 2;
                break;
            // Paeth: whichever of left, above and upper-left is nearest a + b - c, with ties going
            // to left, then above.
            case 4: {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                x += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                return false;
            }
            data[out + i] = static_cast<std::uint8_t>(x);
        }
        std::memcpy(prior.data(), data.data() + out, columns);
        out += columns;
    }
    data.resize(out);
    return true;
}

// Compressed bytes are read straight from the source through the input buffer, never more than
// length in all. Output grows by 64 KiB steps up to kMaxStreamBytes. Only a proper stream end
// gives true; running out of input or reaching the cap gives false.
bool Inflate(Input& in, std::uint64_t at, std::uint64_t length, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    std::vector<std::uint8_t>& buf = in.buffers.input;
    out.clear();
    bool ok = false;
    for (int rc = Z_OK; !ok;) {
        if (z.avail_in == 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buf.size()));
            const std::size_t got = n ? in.source.ReadAt(at, std::span(buf).first(n)) : 0;
            if (got == 0) break;
            at += got;
            length -= got;
            z.next_in = buf.data();
            z.avail_in = static_cast<uInt>(got);
        }
        const std::size_t had = out.size();
        if (had >= kMaxStreamBytes) break;
        out.resize(std::min(had + 0x10000, kMaxStreamBytes));
        z.next_out = out.data() + had;
        z.avail_out = static_cast<uInt>(out.size() - had);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (rc == Z_STREAM_END)
            ok = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
        else if (rc == Z_BUF_ERROR && z.avail_in != 0 && out.size() == had)
            break;
    }
    inflateEnd(&z);
    return ok;
}

// Missing: no "N G obj" at the offset at all. Unreadable: a section is there but could not be
// parsed or decoded.
enum class Section { Read, Missing, Unreadable };

// Each row holds type, field 2 and field 3, big-endian, of the widths in /W. A type width of 0
// means type 1. Only type-1 rows, which are objects at a byte offset, are checked. Rows are used
// in order across the Index pairs. For example, with W [1 2 1] the row 01 01 F4 00 is object k at
// offset 500.
Section StreamSection(Input& in, Lexer& lx, ByteWindow& objects, Tally& tally, SectionInfo& s) {
    if (!lx.Integer() || !lx.Integer() || !lx.Keyword("obj")) return Section::Missing;
    if (!ReadSectionDictionary(lx, s) || !lx.Keyword("stream")) return Section::Unreadable;
    // The data starts after the keyword's line end (CR LF or LF).
    std::uint64_t data = lx.At();
    if (lx.Peek() == 13) ++data;
    lx.Seek(data);
    if (lx.Peek() == 10) ++data;
    const std::uint64_t length =
        s.length.value_or(std::min<std::uint64_t>(in.size - std::min(in.size, data), kMaxStreamBytes));
    if (s.otherFilter || s.widths.size() != 3 || data > in.size) return Section::Unreadable;
    std::vector<std::uint8_t> decoded;
    if (s.flate) {
        if (!Inflate(in, data, length, decoded)) return Section::Unreadable;
    } else {
        if (length > kMaxStreamBytes || length > in.size - data) return Section::Unreadable;
        decoded.resize(static_cast<std::size_t>(length));
        if (in.source.ReadAt(data, decoded) < decoded.size()) return Section::Unreadable;
    }
    if (s.predictor >= 10 && !Unpredict(decoded, s.columns)) return Section::Unreadable;
    // Predictor 0 or 1 means none, and 10 and up means PNG rows.
    if (s.predictor > 1 && s.predictor < 10) return Section::Unreadable; // TIFF predictor: not used here
    const std::uint64_t w0 = s.widths[0], w1 = s.widths[1], w2 = s.widths[2];
    if (w0 > 8 || w1 > 8 || w2 > 8 || w0 + w1 + w2 == 0) return Section::Unreadable;
    // Index pairs are (first number, count); with the default, rows stand for objects 0 up to Size
    // - 1.
    if (s.index.empty()) s.index = {0, s.size};
    if (s.index.size() % 2) return Section::Unreadable;
    const ByteReader r(decoded.data(), decoded.size());
    const auto field = [&r](std::uint64_t at, std::uint64_t width) {
        std::uint64_t v = 0;
        for (std::uint64_t k = 0; k < width; ++k)
            v = v << 8 | r.u8(at + k);
        return v;
    };
    const std::uint64_t rowBytes = w0 + w1 + w2;
    std::uint64_t row = 0;
    for (std::size_t k = 0; k < s.index.size(); k += 2) {
        for (std::uint64_t i = 0; i < s.index[k + 1]; ++i, ++row) {
            const std::uint64_t at = row * rowBytes;
            if (!r.has(at, rowBytes)) return Section::Unreadable;
            const std::uint64_t type = w0 ? field(at, w0) : 1;
            if (type == 1) tally.Entry(objects, s.index[k] + i, field(at + w0, w1), in.size);
            if (tally.stopped) return Section::Read;
        }
    }
    return Section::Read;
}

} // namespace

// The chain starts at the last "startxref" in the tail, and pending works as a stack. Each offset
// is read once, and a chain longer than kMaxSections stops being followed. A stop gives an empty
// result. A missing first section gives PdfNoXref at 0%. A broken later one gives
// PdfXrefUnreadable, rated by the share of listed objects found so far.
CheckResult CheckPdf(Input& in) {
    // Sections are read through one half of the scratch, the objects they list through the other.
    std::vector<std::uint8_t>& scratch = in.buffers.window;
    const std::size_t half = scratch.size() / 2;
    ByteWindow w(in.source, std::span(scratch).first(half), 0x10000, in.guard);
    ByteWindow objects(in.source, std::span(scratch).subspan(half), 0x10000, in.guard);
    // For a 1000-byte file, from is 0 and the whole file is searched.
    const std::uint64_t from = in.size - std::min(in.size, kTail);
    const ByteReader tail = w.Get(from, static_cast<std::size_t>(in.size - from));
    std::optional<std::uint64_t> start;
    // Searching backwards makes the last "startxref" in the tail the one used. One with no integer
    // after it leaves start empty, and the search goes on further back.
    for (std::size_t i = tail.size(); i-- > 0 && !start;) {
        if (tail.chars(i, 9) != "startxref") continue;
        Lexer lx(w, from + i + 9);
        start = lx.Integer();
    }
    if (w.Stopped()) return {};
    if (!start) return CheckResult::Damaged(msg::PdfNoXref, {}, 0);

    Tally tally;
    std::vector<std::uint64_t>& seen = in.buffers.numbers;
    seen.clear();
    std::vector<std::uint64_t> pending{*start};
    while (!pending.empty() && seen.size() < kMaxSections) {
        const std::uint64_t at = pending.back();
        pending.pop_back();
        // Offsets already read are passed over, so a /Prev chain that loops back ends here.
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        seen.push_back(at);
        const bool first = seen.size() == 1;
        if (at >= in.size) {
            if (first) return CheckResult::Damaged(msg::PdfNoXref, {}, 0);
            return CheckResult::Damaged(msg::PdfXrefUnreadable);
        }
        Lexer lx(w, at);
        lx.SkipSpace();
        SectionInfo s;
        Section read = Section::Read;
        if (lx.Keyword("xref")) {
            if (!ClassicSection(lx, objects, in.size, tally, s)) read = Section::Unreadable;
        } else {
            read = StreamSection(in, lx, objects, tally, s);
        }
        if (tally.stopped || w.Stopped()) return {};
        if (read == Section::Missing && first) return CheckResult::Damaged(msg::PdfNoXref, {}, 0);
        if (read != Section::Read)
            return CheckResult::Damaged(msg::PdfXrefUnreadable, {}, Percent(tally.found, tally.listed));
        // XRefStm is pushed last, so a hybrid file's stream section is read before its /Prev
        // section.
        if (s.prev) pending.push_back(*s.prev);
        if (s.xrefStream) pending.push_back(*s.xrefStream);
    }
    // Every section was read, but at least one listed object was not where its entry says.
    if (tally.firstMissing)
        return CheckResult::Damaged(msg::PdfObjectMisplaced, std::to_string(*tally.firstMissing),
                                    Percent(tally.found, tally.listed));
    // Sections that list no in-use object at all give nothing to check, which counts as no
    // cross-reference.
    if (tally.listed == 0) return CheckResult::Damaged(msg::PdfNoXref, {}, 0);
    return CheckResult::Verified();
}

} // namespace dorvane::check
