// PDF: a "%PDF-n.n" first line, and the end after the line end of the first "%%EOF"
// that no further object or cross-reference section follows (an incremental update or
// the rest of a linearized file would).

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <array>

namespace dorvane::carve {

namespace {

constexpr std::uint64_t kPdfLimit = 0x10000001;
// White space between a "%%EOF" line and what continues the file; writers pad with a
// few lines at most.
constexpr std::size_t kLookAhead = 1024;

bool HeaderChar(std::uint8_t c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '%' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           c == 'D' || c == 'F' || c == 'P';
}

bool Digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// PDF white space, but for the zero byte: zeros after a file's end are the disk's.
bool Space(std::uint8_t c) {
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// The bytes at r start "N G obj" or "xref": the file goes on there.
bool ContinuesHere(const ByteReader& r) {
    if (r.chars(0, 4) == "xref") return true;
    std::uint64_t p = 0;
    for (int number = 0; number < 2; ++number) {
        const std::uint64_t digits = p;
        while (p < r.size() && Digit(r.u8(p)))
            ++p;
        if (p == digits || p >= r.size() || !Space(r.u8(p))) return false;
        while (p < r.size() && Space(r.u8(p)))
            ++p;
    }
    return r.chars(p, 3) == "obj";
}

} // namespace

bool DetectPdf(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    if (sector.size() < 16) return false;
    std::array<char, 17> text{};
    std::size_t n = 0;
    while (n < text.size() && n < sector.size()) {
        const std::uint8_t c = sector.u8(n);
        if (!HeaderChar(c)) return false;
        text[n++] = static_cast<char>(c);
        if (c == '\r' || c == '\n') break;
    }
    const std::string_view line(text.data(), n);
    const std::size_t mark = line.find("%PDF-");
    // The line ends at its first CR or LF, so a "." found after the mark comes before it.
    return mark != std::string_view::npos && line.find('.', mark + 5) != std::string_view::npos;
}

Measurement MeasurePdf(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    // Chunks overlap by four bytes, so a marker across their border is found.
    for (std::uint64_t scanned = 0; scanned < kPdfLimit && !cx.AllocationStop(stream, start + scanned);) {
        const ByteReader chunk = FetchBytes(stream, start + scanned, CarveContext::kChunk, cx.Primary());
        const std::size_t n = chunk.size();
        if (n == 0 || cx.StopRequested()) return {};
        cx.Tick();
        for (std::size_t k = 0; n >= 5;) {
            k = FindBytes(chunk, k, n - 5, "%%EOF");
            if (k == kNotFound) break;
            const ByteReader after =
                FetchBytes(stream, start + scanned + k + 5, kLookAhead + 2, cx.Secondary());
            std::uint64_t f = 0; // the marker's line end
            if (after.u8(f) == '\r') ++f;
            if (f < after.size() && after.u8(f) == '\n') ++f;
            std::uint64_t next = f;
            while (next < after.size() && Space(after.u8(next)))
                ++next;
            if (ContinuesHere(after.sub(next, after.size() - next))) {
                ++k; // an incremental update or the rest of a linearized file follows
                continue;
            }
            return {scanned + k + 5 + f, 0, true};
        }
        if (n < CarveContext::kChunk) return {}; // the device ends here
        scanned += n - 4;
    }
    return {};
}

} // namespace dorvane::carve
