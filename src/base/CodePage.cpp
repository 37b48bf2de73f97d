/*
 * Builds a table from each byte of a single-byte code page to its UTF-8 form using iconv. Load
 * feeds all 256 bytes one at a time through a Converter. It rejects pages in which a byte only
 * begins a longer sequence, and stores undefined bytes as U+FFFD. Oem437 caches page 437 once,
 * with an ASCII-only fallback, and Decode appends each byte's stored form.
 */
#include "base/CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace dorvane {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Owns one iconv descriptor; copying is deleted so the destructor closes it once.
class Converter {
  public:
    explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (Ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One byte on its own: its UTF-8 in out (0 bytes when the page leaves it undefined),
    // false when it only starts a longer sequence.
    bool Byte(std::uint8_t b, char (&out)[8], std::size_t& produced) {
        char in = static_cast<char>(b);
        char* ip = &in;
        char* op = out;
        std::size_t il = 1, ol = sizeof out;
        const std::size_t r = ::iconv(cd_, &ip, &il, &op, &ol);
        // errno is read at once, before the reset call can change it; the reset clears shift state
        // so each byte converts on its own.
        const int error = errno;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        produced = r == static_cast<std::size_t>(-1) ? 0 : sizeof out - ol;
        // EINVAL means an incomplete sequence, so only that error marks a multi-byte page; any
        // other failure just leaves the byte undefined.
        return !(r == static_cast<std::size_t>(-1) && error == EINVAL);
    }

  private:
    iconv_t cd_;
};

} // namespace

std::optional<CodePage> CodePage::Load(int number, std::string& error) {
    Converter cd("CP" + std::to_string(number));
    // The converter is opened before the number is checked; its destructor closes it either way.
    if (number <= 0 || !cd.Ok()) {
        error = "code page " + std::to_string(number) + " is not known to this system's iconv";
        return std::nullopt;
    }
    CodePage page;
    page.number_ = number;
    for (unsigned b = 0; b < 256; ++b) {
        char out[8] = {};
        std::size_t produced = 0;
        if (!cd.Byte(static_cast<std::uint8_t>(b), out, produced)) {
            error = "code page " + std::to_string(number) +
                    " has characters of more than one byte; FAT names need a single-byte page";
            return std::nullopt;
        }
        // More than 4 bytes would not fit a table entry, so such output is also stored as U+FFFD.
        if (produced == 0 || produced > 4) {
            page.utf8_[b] = {kReplacement[0], kReplacement[1], kReplacement[2], 0};
            page.length_[b] = 3;
            continue;
        }
        for (std::size_t i = 0; i < produced; ++i)
            page.utf8_[b][i] = out[i];
        page.length_[b] = static_cast<std::uint8_t>(produced);
    }
    return page;
}

const CodePage& CodePage::Oem437() {
    // A function-local static is built on the first call only, and the language makes that
    // initialisation thread-safe.
    static const CodePage page = [] {
        std::string error;
        if (auto loaded = Load(437, error)) return *loaded;
        // No converter at all: ASCII stays, the rest is unknown.
        CodePage ascii;
        ascii.number_ = 437;
        for (unsigned b = 0; b < 256; ++b) {
            if (b < 0x80) {
                ascii.utf8_[b][0] = static_cast<char>(b);
                ascii.length_[b] = 1;
            } else {
                ascii.utf8_[b] = {kReplacement[0], kReplacement[1], kReplacement[2], 0};
                ascii.length_[b] = 3;
            }
        }
        return ascii;
    }();
    return page;
}

std::string CodePage::Decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        Append(static_cast<std::uint8_t>(c), out);
    return out;
}

} // namespace dorvane
