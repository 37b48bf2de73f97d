// PDF: a "%PDF-n.n" first line, and the end at the first "%%EOF" that is not followed,
// in the rest of its sector, by the objects of an incremental update.

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <array>

namespace dorvane::carve {

namespace {

constexpr std::uint64_t kPdfLimit = 0x10000001;

bool HeaderChar(std::uint8_t c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '%' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           c == 'D' || c == 'F' || c == 'P';
}

// Bytes of the stretch [from, from + length) that are not trailing zeros.
std::uint64_t WithoutTrailingZeros(const ByteReader& r, std::uint64_t from, std::uint64_t length) {
    while (length > 0 && r.u8(from + length - 1) == 0)
        --length;
    return length;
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
    for (std::uint64_t scanned = 0; scanned < kPdfLimit && !cx.AllocationStop(stream, start + scanned);) {
        const ByteReader chunk = FetchBytes(stream, start + scanned, CarveContext::kChunk, cx.Primary());
        const std::size_t n = chunk.size();
        if (n == 0 || cx.StopRequested()) return {};
        cx.Tick();
        for (std::size_t k = 0; n >= 5;) {
            k = FindBytes(chunk, k, n - 5, "%%EOF");
            if (k == kNotFound) break;
            const std::uint64_t f = k + 5;
            const std::uint64_t r = 512 - (scanned + f) % 512; // to the end of f's sector
            if (r >= 4) {
                const std::size_t last = static_cast<std::size_t>(f + r - 4);
                if (FindBytes(chunk, f, last, "obj") != kNotFound ||
                    FindBytes(chunk, f, last, "<<") != kNotFound) {
                    ++k; // an incremental update follows
                    continue;
                }
            }
            return {scanned + f + WithoutTrailingZeros(chunk, f, r), 0, true};
        }
        scanned += n;
    }
    return {};
}

} // namespace dorvane::carve
