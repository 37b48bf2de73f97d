/*
 * Serves HTTP/1.0 on a loopback port chosen by the system, entirely on the caller's event loop.
 * Accept buffers each connection until the blank line that ends the request head, records that
 * text, and calls the handler for its path with the query stripped, or answers 404. Reply, Drip
 * and Flood build handlers that answer once, trickle one byte per interval, or keep the send queue
 * full. RunUntil spins a nested loop so a test can wait for them.
 */
#include "TestServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>

namespace dorvane::net::test {

TestServer::TestServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
}

TestServer::~TestServer() {
    server_.close();
}

std::string TestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

void TestServer::Accept() {
    while (QTcpSocket* peer = server_.nextPendingConnection()) {
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        auto buffer = std::make_shared<std::string>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, buffer] {
            // Once the head is complete, later bytes are ignored, so a handler runs at most once
            // per connection.
            if (buffer->find("\r\n\r\n") != std::string::npos) return; // answered already
            buffer->append(peer->readAll().toStdString());
            const auto end = buffer->find("\r\n\r\n");
            if (end == std::string::npos) return;
            requests_.push_back(*buffer);
            const auto sp1 = buffer->find(' ');
            const auto sp2 = buffer->find(' ', sp1 + 1);
            // The path lies between the first two spaces: "GET /v?x=1 HTTP/1.0" gives "/v?x=1",
            // which is looked up as "/v".
            const std::string path = buffer->substr(sp1 + 1, sp2 - sp1 - 1);
            const auto it = handlers_.find(path.substr(0, path.find('?')));
            if (it == handlers_.end())
                Reply("404 Not Found", "", "missing")(peer, *buffer);
            else
                it->second(peer, *buffer);
        });
    }
}

TestServer::Handler TestServer::Reply(std::string status, std::string headers, std::string body) {
    return [=](QTcpSocket* peer, const std::string& request) {
        std::string text = "HTTP/1.0 " + status + "\r\n" + headers;
        if (headers.find("Content-Length") == std::string::npos)
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        text += "\r\n";
        // rfind at position 0 is a prefix test, so answers to HEAD carry only the head.
        if (request.rfind("HEAD ", 0) != 0) text += body;
        peer->write(text.data(), static_cast<qint64>(text.size()));
        peer->disconnectFromHost();
    };
}

TestServer::Handler TestServer::Drip(std::string text, int intervalMs) {
    return [=](QTcpSocket* peer, const std::string&) {
        peer->write(text.data(), static_cast<qint64>(text.size()));
        // The timer is parented to the socket, so the timer and the drip both end when the socket
        // is deleted.
        auto* timer = new QTimer(peer);
        QObject::connect(timer, &QTimer::timeout, peer, [peer] { peer->write("a", 1); });
        timer->start(intervalMs);
    };
}

TestServer::Handler TestServer::Flood(std::string head, std::string unit) {
    return [=](QTcpSocket* peer, const std::string&) {
        peer->write(head.data(), static_cast<qint64>(head.size()));
        QByteArray block;
        while (block.size() < 64 * 1024)
            block.append(unit.data(), static_cast<qsizetype>(unit.size()));
        auto more = [peer, block] {
            // It refills only while less than 256 KiB is queued, and bytesWritten calls it again
            // as the peer drains, so the server's memory stays bounded.
            if (peer->bytesToWrite() < 256 * 1024) peer->write(block);
        };
        QObject::connect(peer, &QTcpSocket::bytesWritten, peer, more);
        more();
    };
}

qint64 RunUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    if (done()) return 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // The condition is checked every 5 ms, so the elapsed time returned can pass limitMs by
        // about one tick.
        if (done() || clock.elapsed() >= limitMs) loop.quit();
    });
    tick.start(5);
    loop.exec();
    return clock.elapsed();
}

} // namespace dorvane::net::test
