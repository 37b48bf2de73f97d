#pragma once
// An HTTP server on 127.0.0.1 for the client's tests: each path has a handler that answers
// normally, slowly, endlessly or wrongly. It runs on the test's own event loop and stops
// with the object.

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dorvane::net::test {

class TestServer {
  public:
    using Handler = std::function<void(QTcpSocket* peer, const std::string& request)>;

    TestServer();
    ~TestServer();
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    void On(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
    // The request texts received, in order.
    const std::vector<std::string>& Requests() const { return requests_; }

    // Handlers.
    static Handler Reply(std::string status, std::string headers, std::string body);
    // Writes text, then one more byte every interval, forever.
    static Handler Drip(std::string text, int intervalMs);
    // Writes head, then unit over and over as fast as the peer takes it, forever.
    static Handler Flood(std::string head, std::string unit);

  private:
    void Accept();
    QTcpServer server_;
    std::map<std::string, Handler> handlers_;
    std::vector<std::string> requests_;
};

// Runs the event loop until done() or limitMs; the milliseconds it took.
qint64 RunUntil(const std::function<bool()>& done, int limitMs);

} // namespace dorvane::net::test
