#pragma once
// Reads the status line and headers of a response from the bytes as they arrive, with
// limits a hostile server cannot get past: a line over 16 KiB or more than 100 lines
// ends the response with an error.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dorvane::net {

inline constexpr std::size_t kMaxHeaderLine = 16 * 1024;
inline constexpr int kMaxHeaderLines = 100;
inline constexpr std::size_t kMaxCookieValue = 16384;
inline constexpr std::size_t kMaxCookies = 64;

// Cookies of one client: name → value, kept across its requests.
using CookieJar = std::map<std::string, std::string>;

struct ResponseHead {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-cased name → value
    std::string location;
    std::int64_t contentLength = -1;
};

// One header line (without its line end) into head and cookies.
void ParseHeaderLine(std::string_view line, ResponseHead& head, CookieJar& cookies);

// A number as the headers give it: decimal digits only, else -1 (too large: INT64_MAX).
std::int64_t HeaderNumber(std::string_view text);

class ResponseHeadReader {
  public:
    enum class State { Headers, Done, LineTooLong, TooManyLines };

    explicit ResponseHeadReader(CookieJar& cookies) : cookies_(cookies) {}

    // Takes bytes until the empty line that ends the headers; returns how many it took
    // (the rest belongs to the body). Takes nothing once done or failed.
    std::size_t Feed(std::string_view bytes);
    State state() const { return state_; }
    const ResponseHead& head() const { return head_; }

  private:
    CookieJar& cookies_;
    ResponseHead head_;
    std::string line_;
    int lines_ = 0;
    State state_ = State::Headers;
};

} // namespace dorvane::net
