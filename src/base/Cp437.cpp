/*
 * Keeps a table from code page 437 bytes to UTF-8, filled from iconv once and then only read by
 * AppendCp437. Bytes iconv cannot convert, and all bytes when no converter opens, map to
 * themselves below 0x80 and to '?' above.
 */
#include "base/Cp437.h"

#include <iconv.h>

#include <array>

namespace dorvane {

namespace {

struct Cp437Table {
    std::array<std::array<char, 4>, 256> utf8{};
    std::array<std::uint8_t, 256> length{};

    Cp437Table() {
        iconv_t cd = ::iconv_open("UTF-8", "CP437");
        for (unsigned b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8] = {};
            std::size_t produced = 0;
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char* ip = &in;
                char* op = out;
                std::size_t il = 1, ol = sizeof out;
                // Each byte is converted on its own and the shift state is reset afterwards, so
                // one byte never affects the next.
                if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1))
                    produced = sizeof out - ol;
                ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            if (produced == 0 || produced > 4) { // no converter: ASCII stays, the rest is unknown
                out[0] = b < 0x80 ? static_cast<char>(b) : '?';
                produced = 1;
            }
            for (std::size_t i = 0; i < produced; ++i)
                utf8[b][i] = out[i];
            length[b] = static_cast<std::uint8_t>(produced);
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    }
};

const Cp437Table& Table() {
    static const Cp437Table table; // built once, read-only afterwards
    return table;
}

} // namespace

// The first call builds the table; later calls only read it.
void AppendCp437(std::uint8_t byte, std::string& out) {
    const Cp437Table& t = Table();
    out.append(t.utf8[byte].data(), t.length[byte]);
}

} // namespace dorvane
