/*
 * Parses a response head as bytes arrive. Feed cuts the input into lines and keeps a partial line
 * in line_ across calls. It checks the length and count limits and passes each complete line to
 * ParseHeaderLine, which fills the status, the headers, the location, the content length and the
 * shared cookie jar. The first empty line moves the state to Done, and Feed reports how many bytes
 * it took so the caller keeps the rest as body.
 */
#include "net/HttpResponseHead.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace dorvane::net {

namespace {

bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Tab is allowed; other control bytes below 0x20 and DEL are refused.
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

int StatusNumber(std::string_view rest) {
    int status = 0;
    // Reads at most three leading digits: "200 OK" gives 200, and text with no digits gives 0.
    for (std::size_t i = 0; i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i]));
         ++i)
        status = status * 10 + (rest[i] - '0');
    return status;
}

} // namespace

std::int64_t HeaderNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) return -1;
    std::int64_t n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        // The check before each step keeps n * 10 + 9 within range; a number past that gives
        // INT64_MAX.
        if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            return std::numeric_limits<std::int64_t>::max();
        n = n * 10 + (c - '0');
    }
    return n;
}

void ParseHeaderLine(std::string_view line, ResponseHead& head, CookieJar& cookies) {
    const auto space = line.find(' ');
    // The name is the text up to the first space, lowercased, with a trailing colon dropped, so
    // "Content-Length:" becomes "content-length".
    std::string name(line.substr(0, space));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name.back() == ':') name.pop_back();
    const std::string_view value =
        space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);

    // A status line such as "HTTP/1.1 404 Not Found" yields the name "http/1.1" and the status
    // 404.
    if (name.starts_with("http")) {
        head.status = StatusNumber(value);
        return;
    }
    if (name == "set-cookie") {
        const auto eq = value.find('=');
        const std::string cookie(value.substr(0, eq));
        // A cookie goes back into later requests: nothing that could split a header line.
        if (cookie.empty() || HasControl(value)) return;
        // Once 64 names are held, new names are ignored while known ones are still updated.
        if (cookies.size() >= kMaxCookies && !cookies.contains(cookie)) return;
        const std::string_view rest =
            eq == std::string_view::npos ? std::string_view{} : value.substr(eq + 1);
        // The value keeps everything after the first '=', attributes included, cut to 16384 bytes;
        // a cookie with no '=' stores an empty value.
        cookies[cookie] = std::string(rest.substr(0, kMaxCookieValue));
        return;
    }
    // A repeated header replaces the earlier value.
    head.headers[name] = std::string(value);
    if (name == "location") head.location = std::string(value);
    if (name == "content-length") head.contentLength = HeaderNumber(value);
}

std::size_t ResponseHeadReader::Feed(std::string_view bytes) {
    std::size_t taken = 0;
    while (state_ == State::Headers && taken < bytes.size()) {
        const std::string_view rest = bytes.substr(taken);
        const auto nl = rest.find('\n');
        const std::size_t piece = nl == std::string_view::npos ? rest.size() : nl;
        // The length check runs before appending, so line_ never exceeds the limit; the bytes
        // taken so far are still reported.
        if (line_.size() + piece > kMaxHeaderLine) {
            state_ = State::LineTooLong;
            return taken;
        }
        line_.append(rest.substr(0, piece));
        taken += nl == std::string_view::npos ? piece : piece + 1;
        // With no newline, the partial line waits in line_ for the next Feed.
        if (nl == std::string_view::npos) break;
        // Both CRLF and bare LF end a line.
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (line_.empty()) {
            state_ = State::Done;
            break;
        }
        // The status line counts too, so the 101st non-empty line fails.
        if (++lines_ > kMaxHeaderLines) {
            state_ = State::TooManyLines;
            break;
        }
        ParseHeaderLine(line_, head_, cookies_);
        line_.clear();
    }
    return taken;
}

} // namespace dorvane::net
