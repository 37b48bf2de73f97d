/*
 * Builds the bytes of one request. BuildRequestText writes the request line and the headers in a
 * fixed order, each ending in CRLF; an optional header appears only when its field is set. Base64
 * encodes user:password for Basic authorization. For POST, the type, the length and the body
 * follow the empty line that ends the headers.
 */
#include "net/HttpRequestText.h"

namespace dorvane::net {

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 bytes become 4 characters, rounded up for padding; 5 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out += kAlphabet[(v >> shift) & 63];
    }
    // A tail of two bytes gives three characters and one '=', e.g. "Ma" gives "TWE="; one byte
    // gives two and "==", e.g. "M" gives "TQ==".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string BuildRequestText(const RequestFields& f) {
    constexpr const char* kEnd = "\r\n";
    std::string t = f.method + " " + f.url.path + " HTTP/1.0" + kEnd;
    t += "Host: " + f.url.hostText + kEnd;
    t += std::string("Connection: close") + kEnd;
    if (!f.cookies.empty()) {
        t += "Cookie: ";
        for (std::size_t i = 0; i < f.cookies.size(); ++i) {
            const std::string& value = f.cookies[i].second;
            if (i > 0) t += "; ";
            // Only the part of a stored value before its first ';' is sent, so "abc; Path=/" sends
            // "abc".
            t += f.cookies[i].first + "=" + value.substr(0, value.find(';'));
        }
        t += kEnd;
    }
    if (!f.referer.empty()) t += "Referer: " + f.referer + kEnd;
    if (!f.agent.empty()) t += "User-Agent: " + f.agent + kEnd;
    if (!f.accept.empty()) t += "Accept: " + f.accept + kEnd;
    if (f.noCache) t += std::string("Pragma: no-cache") + kEnd;
    if (f.url.hasUser) t += "Authorization: Basic " + Base64(f.url.user + ":" + f.url.password) + kEnd;
    // Only the exact, case-sensitive method "POST" gets Content-Type, Content-Length and the body.
    const bool post = f.method == "POST";
    if (post) {
        t += "Content-Type: " + f.contentType + kEnd;
        t += "Content-Length: " + std::to_string(f.body.size()) + kEnd;
    }
    // The empty line ends the headers; a GET request ends here.
    t += kEnd;
    if (post) t += f.body;
    return t;
}

} // namespace dorvane::net
