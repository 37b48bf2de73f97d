#pragma once
// The parts of an http: or https: address, as the HTTP client needs them.

#include <optional>
#include <string>
#include <string_view>

namespace dorvane::net {

struct HttpUrl {
    std::string scheme;   // "http:" or "https:"
    std::string host;     // the name or address to connect to (no brackets)
    std::string hostText; // as sent in "Host:": with ":port" when the port is not 80
    int port = 80;
    std::string path = "/"; // path and query, never empty
    std::string user;
    std::string password;
    bool hasUser = false;

    bool Secure() const { return scheme == "https:"; }
    // scheme, "//", host text and path.
    std::string Text() const;
};

// Parses text the way the client's URL property is set: "http:" when no scheme is given,
// port 80 (443 for https:), path "/" when none. Nothing for another scheme, an empty
// host, a bad port, or control characters or spaces anywhere (they would end up in the
// request text).
std::optional<HttpUrl> ParseHttpUrl(std::string_view text);

// A redirect target: an absolute http:/https: address, or a path on the same server.
// Nothing for any other scheme.
std::optional<HttpUrl> ResolveRedirect(const HttpUrl& base, std::string_view location);

} // namespace dorvane::net
