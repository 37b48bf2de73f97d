/*
 * Parses and resolves http and https addresses. ParseHttpUrl splits the text into scheme, user
 * info, host, port and path, and fills hostText in the form the Host header needs. It refuses
 * control characters or spaces, other schemes, an empty host and bad ports. ResolveRedirect reuses
 * the base for a location that is an absolute path, and otherwise accepts only a full address with
 * its own scheme.
 */
#include "net/HttpUrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dorvane::net {

namespace {

bool CleanText(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Space is refused as well, since it is 0x20.
        return u <= 0x20 || u == 0x7F;
    });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string HttpUrl::Text() const {
    // The scheme carries its colon, e.g. "https:" + "//" + "host:8443" + "/a"; hostText drops the
    // port only when it is 80.
    return scheme + "//" + hostText + path;
}

std::optional<HttpUrl> ParseHttpUrl(std::string_view text) {
    if (!CleanText(text)) return std::nullopt;
    HttpUrl url;
    url.scheme = "http:";
    // Without "://" the scheme stays http:, so "example.com/x" parses as an http address.
    if (const auto sep = text.find("://"); sep != std::string_view::npos) {
        url.scheme = Lower(text.substr(0, sep)) + ":";
        text.remove_prefix(sep + 3);
    }
    if (url.scheme != "http:" && url.scheme != "https:") return std::nullopt;
    url.port = url.Secure() ? 443 : 80;
    if (const auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);

    // When neither '/' nor '?' appears, the path keeps the default HttpUrl gives it.
    const auto authorityEnd = text.find_first_of("/?");
    std::string_view authority = text.substr(0, authorityEnd);
    if (authorityEnd != std::string_view::npos) {
        const std::string_view rest = text.substr(authorityEnd);
        // A query with no path gets a leading slash: "host?q=1" gives "/?q=1".
        url.path = rest.front() == '?' ? "/" + std::string(rest) : std::string(rest);
    }
    // The last '@' splits off the user info, so "a@b:pw@host" gives the user "a@b" and the
    // password "pw".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view info = authority.substr(0, at);
        const auto colon = info.find(':');
        url.user = std::string(info.substr(0, colon));
        if (colon != std::string_view::npos) url.password = std::string(info.substr(colon + 1));
        url.hasUser = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view portText;
    // Bracketed IPv6: "[::1]:8080" gives the host "::1" and the port 8080; anything but ':' after
    // ']' is refused.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        // The last colon separates the port, so "host:81" gives the host "host" and the port 81.
        const auto colon = authority.rfind(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) return std::nullopt;
    if (!portText.empty()) {
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The digits must fill the whole text and lie in 1..65535; "80x" and "0" are refused.
        if (ec != std::errc{} || end != portText.data() + portText.size() || port < 1 || port > 65535)
            return std::nullopt;
        url.port = port;
    }
    // A host containing ':' is taken as IPv6 and gets its brackets back in hostText.
    const bool v6 = url.host.find(':') != std::string::npos;
    url.hostText = v6 ? "[" + url.host + "]" : url.host;
    if (url.port != 80) url.hostText += ":" + std::to_string(url.port);
    return url;
}

std::optional<HttpUrl> ResolveRedirect(const HttpUrl& base, std::string_view location) {
    // A path beginning with one slash keeps the base's scheme, host, port and credentials and
    // drops any fragment; "//host/x" is refused below because it has no "://".
    if (location.starts_with('/') && !location.starts_with("//")) {
        if (!CleanText(location)) return std::nullopt;
        HttpUrl url = base;
        url.path = std::string(location);
        if (const auto hash = url.path.find('#'); hash != std::string::npos) url.path.resize(hash);
        return url;
    }
    // Only an absolute address with a scheme of its own, and only http: or https:.
    if (location.find("://") == std::string_view::npos) return std::nullopt;
    return ParseHttpUrl(location);
}

} // namespace dorvane::net
