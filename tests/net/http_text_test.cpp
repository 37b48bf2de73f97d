// The client's plain parts: addresses, the request text, the header reader and versions.

#include <gtest/gtest.h>

#include "net/HttpRequestText.h"
#include "net/HttpResponseHead.h"
#include "net/HttpUrl.h"
#include "net/UpdateFiles.h"
#include "net/Version.h"

namespace dorvane::net {
namespace {

// The cases show the rules. A missing scheme means http, and the scheme is lower-cased while the
// host keeps its case. The fragment is dropped and a bare query gets a leading slash. hostText
// omits the port only for http on port 80, so https shows :443. IPv6 brackets leave host but
// return in hostText.
TEST(HttpUrl, PartsAndHostText) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        const char* hostText;
        int port;
        const char* path;
    } cases[] = {
        {"example.org", "http:", "example.org", "example.org", 80, "/"},
        {"http://example.org:8080/a/b?x=1#frag", "http:", "example.org", "example.org:8080", 8080,
         "/a/b?x=1"},
        {"http://example.org:80/", "http:", "example.org", "example.org", 80, "/"},
        {"HTTPS://Example.org/get", "https:", "Example.org", "Example.org:443", 443, "/get"},
        {"http://example.org?q=1", "http:", "example.org", "example.org", 80, "/?q=1"},
        {"http://[::1]:81/x", "http:", "::1", "[::1]:81", 81, "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto u = ParseHttpUrl(c.text);
        ASSERT_TRUE(u);
        EXPECT_EQ(u->scheme, c.scheme);
        EXPECT_EQ(u->host, c.host);
        EXPECT_EQ(u->hostText, c.hostText);
        EXPECT_EQ(u->port, c.port);
        EXPECT_EQ(u->path, c.path);
        EXPECT_FALSE(u->hasUser);
    }
    // User info splits at its first colon, so the password keeps any later colons; Text() leaves
    // the credentials out.
    const auto withUser = ParseHttpUrl("http://ann:se:cret@example.org/");
    ASSERT_TRUE(withUser);
    EXPECT_EQ(withUser->user, "ann");
    EXPECT_EQ(withUser->password, "se:cret");
    EXPECT_EQ(withUser->Text(), "http://example.org/");
}

TEST(HttpUrl, RefusedAddresses) {
    // Refused here are other schemes, an empty host, and ports of 0, above 65535 or with
    // non-digits. A space or CR LF in the path, which could break the request line, is refused
    // too.
    for (const char* text : {"ftp://example.org/x", "file:///etc/passwd", "http://", "http://:80/",
                             "http://example.org:0/", "http://example.org:70000/", "http://example.org:8a/",
                             "http://example.org/a b", "http://example.org/\r\nX-Injected: 1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHttpUrl(text));
    }
}

TEST(HttpUrl, Redirects) {
    const HttpUrl base = *ParseHttpUrl("https://example.org/a");
    // A redirect to an absolute path keeps the base's scheme and host; Text() shows :443 by the
    // same hostText rule.
    EXPECT_EQ(ResolveRedirect(base, "/b?c")->Text(), "https://example.org:443/b?c");
    EXPECT_EQ(ResolveRedirect(base, "http://other.example/x")->Text(), "http://other.example/x");
    // Rejected here are other schemes, a path without a leading slash, and a scheme-relative "//"
    // address.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x/y", "relative/path",
                            "//other.example/x", "data:text/plain,hi"})
        EXPECT_FALSE(ResolveRedirect(base, bad)) << bad;
}

TEST(RequestText, LinesInOrder) {
    RequestFields f;
    f.method = "HEAD";
    f.url = *ParseHttpUrl("http://ann:pw@example.org:8080");
    f.cookies = {{"a", "1; Path=/"}, {"b", "2"}};
    f.referer = "http://ref.example/";
    f.agent = "Mozilla/5.0 (puma)";
    f.accept = "image/gif, image/jpeg, */*";
    f.noCache = true;
    // The expected text fixes the order of lines after the request line. Each cookie value is cut
    // at its first semicolon, and cookies are joined with "; ". The empty path becomes "/", and
    // the URL's credentials travel only in the Authorization header.
    EXPECT_EQ(BuildRequestText(f), "HEAD / HTTP/1.0\r\n"
                                   "Host: example.org:8080\r\n"
                                   "Connection: close\r\n"
                                   "Cookie: a=1; b=2\r\n"
                                   "Referer: http://ref.example/\r\n"
                                   "User-Agent: Mozilla/5.0 (puma)\r\n"
                                   "Accept: image/gif, image/jpeg, */*\r\n"
                                   "Pragma: no-cache\r\n"
                                   "Authorization: Basic YW5uOnB3\r\n"
                                   "\r\n");
    RequestFields plain;
    plain.url = *ParseHttpUrl("http://example.org:80/x");
    // The defaults are GET and no optional lines, and Host carries no :80.
    EXPECT_EQ(BuildRequestText(plain), "GET /x HTTP/1.0\r\nHost: example.org\r\nConnection: close\r\n\r\n");
    // Inputs of 1, 2 and 3 bytes cover both padding lengths and no padding.
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
}

TEST(ResponseHead, NamesStatusCookiesAndLength) {
    CookieJar jar;
    ResponseHeadReader r(jar);
    const std::string text = "HTTP/1.1 302 Found\r\n"
                             "X-Version: 5.1.0.12\r\n"
                             "Location: http://dl.example/setup.deb\r\n"
                             "Set-Cookie: sid=abc; Path=/\r\n"
                             "Set-Cookie: sid=def\r\n"
                             "Set-Cookie: evil=x\rInjected: 1\r\n"
                             "Content-Length: 12\r\n"
                             "malformed\r\n"
                             "\r\nbody";
    // Fed in small pieces, as a socket would deliver it.
    std::size_t taken = 0;
    // Seven-byte slices stop once the state leaves Headers. Feed returns what it consumed, so the
    // last slice counts only up to the blank line, and taken lands on the body.
    for (std::size_t i = 0; i < text.size() && r.state() == ResponseHeadReader::State::Headers; i += 7)
        taken += r.Feed(std::string_view(text).substr(i, std::min<std::size_t>(7, text.size() - i)));
    ASSERT_EQ(r.state(), ResponseHeadReader::State::Done);
    EXPECT_EQ(text.substr(taken, 4).substr(0, 4), "body");
    const ResponseHead& h = r.head();
    EXPECT_EQ(h.status, 302);
    EXPECT_EQ(h.headers.at("x-version"), "5.1.0.12");
    EXPECT_EQ(h.location, "http://dl.example/setup.deb");
    EXPECT_EQ(h.contentLength, 12);
    // A line without a colon is still kept, under its text as the name; lookups use lower-cased
    // names.
    EXPECT_EQ(h.headers.count("malformed"), 1u);
    // The later Set-Cookie for the same name replaces the earlier one.
    EXPECT_EQ(jar.at("sid"), "def");
    EXPECT_EQ(jar.count("evil"), 0u); // a value that could split a later request line is dropped
}

TEST(ResponseHead, LimitsAndNumbers) {
    CookieJar jar;
    ResponseHeadReader longLine(jar);
    const std::string endless(kMaxHeaderLine + 1, 'a');
    // kMaxHeaderLine + 1 bytes with no line end are enough to trip the limit.
    longLine.Feed(endless);
    EXPECT_EQ(longLine.state(), ResponseHeadReader::State::LineTooLong);

    ResponseHeadReader many(jar);
    std::string lines;
    // i runs from 0 to kMaxHeaderLines inclusive, which is one line more than allowed.
    for (int i = 0; i <= kMaxHeaderLines; ++i)
        lines += "X-" + std::to_string(i) + ": v\r\n";
    many.Feed(lines);
    EXPECT_EQ(many.state(), ResponseHeadReader::State::TooManyLines);

    ResponseHead head;
    ParseHeaderLine("Set-Cookie: big=" + std::string(20000, 'v'), head, jar);
    // An oversized cookie value is cut to kMaxCookieValue, not dropped.
    EXPECT_EQ(jar.at("big").size(), kMaxCookieValue);

    // HeaderNumber trims spaces, clamps overflow to INT64_MAX, and gives -1 for a sign or for
    // trailing junk.
    EXPECT_EQ(HeaderNumber(" 10737418240 "), 10737418240);
    EXPECT_EQ(HeaderNumber("99999999999999999999999"), INT64_MAX);
    EXPECT_EQ(HeaderNumber("-5"), -1);
    EXPECT_EQ(HeaderNumber("12abc"), -1);
}

TEST(Version, NumericParts) {
    // Parts compare as numbers, so 10 beats 9. Missing parts count as 0, non-numeric ones compare
    // equal to 0, and a fifth part is ignored.
    EXPECT_GT(CompareVersions("5.1.0.10", "5.1.0.9"), 0);
    EXPECT_EQ(CompareVersions("5.1", "5.1.0.0"), 0);
    EXPECT_EQ(CompareVersions("5.1.0.12", "5.1.0.12"), 0);
    EXPECT_LT(CompareVersions("0.1.0", "0.2"), 0);
    EXPECT_EQ(CompareVersions("x.y", "0.0"), 0);
    EXPECT_EQ(CompareVersions("1.2.3.4.9", "1.2.3.4"), 0); // only four parts count
    EXPECT_FALSE(IsNewerVersion("", "0.1.0"));
}

TEST(Version, CheckInterval) {
    // With setting 1 a check is due 7 units after the last one, with 2 after 14, and 3 is due by
    // 30; 0 is never due. For example, 100 to 106 is not due and 100 to 107 is.
    EXPECT_FALSE(UpdateCheckDue(1, 100, 106));
    EXPECT_TRUE(UpdateCheckDue(1, 100, 107));
    EXPECT_FALSE(UpdateCheckDue(2, 100, 113));
    EXPECT_TRUE(UpdateCheckDue(2, 100, 114));
    EXPECT_TRUE(UpdateCheckDue(3, 100, 130));
    EXPECT_FALSE(UpdateCheckDue(0, 0, 100000));
}

TEST(UpdateFiles, SafeNames) {
    // The name is the last path segment, without the query and the fragment.
    EXPECT_EQ(SafeDownloadName("https://dl.example/v/dorvane_5.1_amd64.deb?sig=1#x"),
              "dorvane_5.1_amd64.deb");
    EXPECT_EQ(SafeDownloadName("https://dl.example/dir/"), "");
    EXPECT_EQ(SafeDownloadName("https://dl.example/.."), "");
    // A leading dot is removed, and percent escapes stay literal rather than being decoded.
    EXPECT_EQ(SafeDownloadName("https://dl.example/.hidden"), "hidden");
    EXPECT_EQ(SafeDownloadName("https://dl.example/a%2F..%2Fb"), "a%2F..%2Fb");
    // Path parts of ".." are dropped, which keeps the folder under /data/updates; ".." alone gives
    // an empty path.
    EXPECT_EQ(UpdateFolder("/data", "../../etc"), std::filesystem::path("/data/updates/etc"));
    EXPECT_TRUE(UpdateFolder("/data", "..").empty());
    EXPECT_EQ(KindOfInstaller("x/Dorvane.AppImage"), InstallerKind::AppImage);
    EXPECT_EQ(KindOfInstaller("x/dorvane.deb"), InstallerKind::Debian);
    EXPECT_EQ(KindOfInstaller("x/update_setup"), InstallerKind::Other);
}

} // namespace
} // namespace dorvane::net
