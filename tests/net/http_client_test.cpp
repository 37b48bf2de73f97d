// The client against a local server: normal answers, cookies, redirects, and hostile
// servers that must all end in bounded time and memory.

#include <gtest/gtest.h>

#include <optional>

#include "TestServer.h"
#include "net/Tx62httpclient.h"

namespace dorvane::net {
namespace {

using test::TestServer;

constexpr int kLimitMs = 10000; // no test may take longer than this, whatever the server does

// A code of -1 means OnDone never fired within kLimitMs.
struct Outcome {
    int code = -1;
    qint64 ms = 0;
};

// Starts the request through the member pointer and runs the event loop until OnDone delivers a
// code. It then clears OnDone, because that lambda holds a reference to the local code, which dies
// on return.
Outcome Request(Tx62httpclient& c, void (Tx62httpclient::*method)()) {
    std::optional<int> code;
    c.OnDone = [&](Tx62httpclient&, int done) { code = done; };
    (c.*method)();
    Outcome o;
    o.ms = test::RunUntil([&] { return code.has_value(); }, kLimitMs);
    // value_or turns a RunUntil that gave up into -1 instead of throwing.
    o.code = code.value_or(-1);
    c.OnDone = nullptr;
    return o;
}

TEST(HttpClient, GetHeadAndCookies) {
    TestServer server;
    server.On("/v",
              TestServer::Reply("200 OK", "X-Version: 5.1.0.12\r\nSet-Cookie: sid=42; Path=/\r\n", "hello"));
    Tx62httpclient c;
    ASSERT_TRUE(c.SetURL(server.Url("/v")));
    const Outcome got = Request(c, &Tx62httpclient::GET);
    EXPECT_EQ(got.code, kDoneOk);
    EXPECT_EQ(c.Status(), 200);
    EXPECT_EQ(c.Body(), "hello");
    EXPECT_EQ(c.HeaderValue("x-version"), "5.1.0.12");
    EXPECT_EQ(c.HeaderInt("content-length"), 5);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Only a prefix is checked because the port varies; rfind at position 0 tests for that prefix.
    EXPECT_EQ(server.Requests()[0].rfind("GET /v HTTP/1.0\r\nHost: 127.0.0.1:", 0), 0u);

    // The cookie goes back on the next request of the same client; HEAD has no body.
    EXPECT_EQ(Request(c, &Tx62httpclient::HEAD).code, kDoneOk);
    EXPECT_EQ(c.Body(), "");
    EXPECT_EQ(c.HeaderValue("x-version"), "5.1.0.12");
    ASSERT_EQ(server.Requests().size(), 2u);
    // The cookie goes back as its name and value only; the Path attribute is not echoed.
    EXPECT_NE(server.Requests()[1].find("\r\nCookie: sid=42\r\n"), std::string::npos);
}

// Without a Content-Length, the close ends the body, and this still counts as success.
TEST(HttpClient, BodyWithoutLengthEndsWithTheClose) {
    TestServer server;
    server.On("/close", [](QTcpSocket* peer, const std::string&) {
        peer->write("HTTP/1.0 200 OK\r\n\r\nuntil the end");
        peer->disconnectFromHost();
    });
    Tx62httpclient c;
    c.SetURL(server.Url("/close"));
    EXPECT_EQ(Request(c, &Tx62httpclient::GET).code, kDoneOk);
    EXPECT_EQ(c.Body(), "until the end");
}

TEST(HttpClient, Redirects) {
    TestServer server;
    server.On("/final", TestServer::Reply("200 OK", "", "arrived"));
    server.On("/hop", TestServer::Reply("302 Found", "Location: /final\r\n", ""));
    server.On("/loop", TestServer::Reply("302 Found", "Location: /loop\r\n", ""));
    server.On("/file", TestServer::Reply("302 Found", "Location: file:///etc/passwd\r\n", ""));
    Tx62httpclient c;
    // With three hops allowed, /hop arrives, /loop exhausts the limit by pointing at itself, and
    // /file is refused for its scheme.
    c.MaxRedirects = 3;
    c.SetURL(server.Url("/hop"));
    EXPECT_EQ(Request(c, &Tx62httpclient::GET).code, kDoneOk);
    EXPECT_EQ(c.Body(), "arrived");
    c.SetURL(server.Url("/loop"));
    EXPECT_EQ(Request(c, &Tx62httpclient::GET).code, kDoneTooManyRedirects);
    c.SetURL(server.Url("/file"));
    EXPECT_EQ(Request(c, &Tx62httpclient::GET).code, kDoneBadRedirect);
    // Without redirects the location is only a header.
    Tx62httpclient head;
    head.SetURL(server.Url("/hop"));
    EXPECT_EQ(Request(head, &Tx62httpclient::HEAD).code, kDoneOk);
    EXPECT_EQ(head.Status(), 302);
    EXPECT_EQ(head.HeaderValue("location"), "/final");
}

TEST(HttpClient, FailuresReportNonZero) {
    Tx62httpclient c;
    EXPECT_FALSE(c.SetURL("ftp://127.0.0.1/x"));
    // A URL that SetURL refused still reports through OnDone, so Request does not wait out
    // kLimitMs.
    EXPECT_EQ(Request(c, &Tx62httpclient::GET).code, kDoneBadUrl);
    // A port nobody listens on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    // Listening on port 0 and then closing gives a port that was free a moment ago, so the connect
    // is refused.
    probe.close();
    c.SetURL("http://127.0.0.1:" + std::to_string(port) + "/");
    const Outcome refused = Request(c, &Tx62httpclient::GET);
    // Socket failures are reported as kDoneSocketError plus Qt's error number.
    EXPECT_EQ(refused.code, kDoneSocketError + static_cast<int>(QAbstractSocket::ConnectionRefusedError));
    // TLS is really asked for: a server that answers in plain text fails the handshake.
    QTcpServer plain;
    plain.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&plain, &QTcpServer::newConnection, [&plain] {
        QTcpSocket* peer = plain.nextPendingConnection();
        peer->write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nplain");
        peer->disconnectFromHost();
    });
    // The handshake failure must be reported as itself before this timeout expires, since
    // kDoneTimeout is rejected below.
    c.Timeout = 2;
    c.SetURL("https://127.0.0.1:" + std::to_string(plain.serverPort()) + "/");
    const Outcome tls = Request(c, &Tx62httpclient::GET);
    EXPECT_NE(tls.code, kDoneOk);
    EXPECT_NE(tls.code, kDoneTimeout);
    // A code of -1 would mean no report at all within kLimitMs.
    EXPECT_NE(tls.code, -1);
    EXPECT_TRUE(c.Body().empty());
}

// Every hostile answer ends by itself, well inside the test's limit, with an error.
TEST(HttpClient, HostileServers) {
    TestServer server;
    server.On("/truncated", [](QTcpSocket* peer, const std::string&) {
        peer->write("HTTP/1.0 200 OK\r\nX-Version: 9.9");
        peer->disconnectFromHost();
    });
    server.On("/short", [](QTcpSocket* peer, const std::string&) {
        peer->write("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
        peer->disconnectFromHost();
    });
    // 10737418240 is 10 GiB, far above MaxBody, so the client can refuse before reading the body.
    server.On("/huge", TestServer::Flood("HTTP/1.0 200 OK\r\nContent-Length: 10737418240\r\n\r\n", "x"));
    server.On("/unsized", TestServer::Flood("HTTP/1.0 200 OK\r\n\r\n", "x"));
    // Announces 10 bytes and then never stops; the client must keep exactly those 10 and succeed,
    // as checked below.
    server.On("/lying", TestServer::Flood("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n", "x"));
    // The header line never ends, which must trip the line-length limit rather than the body
    // limit.
    server.On("/endless-header", TestServer::Flood("HTTP/1.0 200 OK\r\nX-Endless: ", "h"));
    server.On("/many-headers", TestServer::Flood("HTTP/1.0 200 OK\r\n", "X-More: 1\r\n"));
    // Accepts the request and never writes, leaving the connection open.
    server.On("/silent", [](QTcpSocket*, const std::string&) {});
    server.On("/drip-header", TestServer::Drip("HTTP/1.0 200 OK\r\nX-Slow: ", 300));
    server.On("/drip-body", TestServer::Drip("HTTP/1.0 200 OK\r\n\r\n", 300));

    struct Case {
        const char* path;
        int code;
    } cases[] = {
        {"/truncated", kDoneTruncated},
        {"/short", kDoneTruncated},
        {"/huge", kDoneBodyTooLarge},    // refused on its content-length
        {"/unsized", kDoneBodyTooLarge}, // refused on what came
        {"/lying", kDoneOk},             // the first 10 bytes only
        {"/endless-header", kDoneHeaderLineTooLong},
        {"/many-headers", kDoneTooManyHeaders},
        {"/silent", kDoneTimeout},
        {"/drip-header", kDoneTimeout},
        {"/drip-body", kDoneTimeout},
    };
    // Each case gets a fresh client, so no cookie or setting carries over from the case before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        Tx62httpclient c;
        c.Timeout = 1;      // the clock restarts with data: the drips keep it alive,
        c.TotalTimeout = 2; // the whole request cannot
        c.MaxBody = 256 * 1024;
        c.SetURL(server.Url(k.path));
        const Outcome o = Request(c, &Tx62httpclient::GET);
        EXPECT_EQ(o.code, k.code);
        // This bound is well under kLimitMs: the drips must be cut off by TotalTimeout rather than
        // kept alive by the per-read Timeout.
        EXPECT_LT(o.ms, 4000);
        // Even the floods never leave more than MaxBody bytes in the body.
        EXPECT_LE(static_cast<std::int64_t>(c.Body().size()), c.MaxBody);
        if (std::string(k.path) == "/lying") {
            EXPECT_EQ(c.Body(), std::string(10, 'x'));
        }
    }
}

TEST(HttpClient, AbortEndsTheRequest) {
    TestServer server;
    server.On("/silent", [](QTcpSocket*, const std::string&) {});
    Tx62httpclient c;
    c.SetURL(server.Url("/silent"));
    std::optional<int> code;
    c.OnDone = [&](Tx62httpclient&, int done) { code = done; };
    c.GET();
    // Waits until the server holds the request, so Abort meets a request that is in flight.
    test::RunUntil([&] { return !server.Requests().empty(); }, kLimitMs);
    c.Abort();
    // This is checked right after Abort, with no event loop run, so Abort must call OnDone itself
    // before it returns.
    EXPECT_EQ(code, kDoneAborted);
    EXPECT_FALSE(c.Busy());
}

} // namespace
} // namespace dorvane::net
