/*
 * Runs one HTTP request per Start: the total timer is armed once, and Connect builds a fresh
 * socket and per-response state for the first hop and for each followed redirect. SendRequest
 * writes the request once the TCP or TLS connection is up. DataArrived feeds the bytes to the
 * header reader until it is done, and the rest goes to TakeBody. Every ending goes through Finish,
 * which the busy_ flag guards, so OnDone runs once per request. The idle timer restarts with each
 * step and each block of data.
 */
#include "net/Tx62httpclient.h"

#include <QSslSocket>

#include "net/HttpRequestText.h"

namespace dorvane::net {

namespace {

// Size of each read and of the socket's read buffer, so the bytes held in memory per connection
// stay bounded.
constexpr qint64 kReadBuffer = 64 * 1024;

// Only these statuses can be followed. Any other 3xx is handed back as the answer.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

Tx62httpclient::Tx62httpclient() {
    idle_.setSingleShot(true);
    total_.setSingleShot(true);
    // Both timers end the request with the same code. A timer firing after the request already
    // ended does nothing, because Finish checks busy_.
    QObject::connect(&idle_, &QTimer::timeout, [this] { Finish(kDoneTimeout); });
    QObject::connect(&total_, &QTimer::timeout, [this] { Finish(kDoneTimeout); });
}

Tx62httpclient::~Tx62httpclient() {
    // The callbacks are cleared first, so the Finish inside Abort calls nothing on an owner that
    // is being destroyed.
    OnDone = nullptr;
    OnProgress = nullptr;
    BodySink = nullptr;
    Abort();
    DropSocket();
}

bool Tx62httpclient::SetURL(std::string_view text) {
    // A failed parse leaves url_ empty, so a later Start ends with kDoneBadUrl.
    url_ = ParseHttpUrl(text);
    urlText_ = url_ ? url_->Text() : std::string();
    return url_.has_value();
}

std::string Tx62httpclient::HeaderValue(const std::string& lowerName) const {
    const auto it = head_.headers.find(lowerName);
    return it == head_.headers.end() ? std::string() : it->second;
}

std::int64_t Tx62httpclient::HeaderInt(const std::string& lowerName) const {
    return HeaderNumber(HeaderValue(lowerName));
}

// When the client is idle this does nothing, since Finish returns unless busy_ is set.
void Tx62httpclient::Abort() {
    expected_ = -1;
    Finish(kDoneAborted);
}

void Tx62httpclient::Start(std::string method, std::string body) {
    // A running request is ended first, so its OnDone runs with kDoneAborted before this one
    // begins.
    if (busy_) Abort();
    method_ = std::move(method);
    postBody_ = std::move(body);
    redirects_ = 0;
    busy_ = true;
    // Values under 1 become one second: a TotalTimeout of 0 gives 1000 ms. This timer is started
    // only here, so it covers every redirect hop.
    total_.start(std::max(1, TotalTimeout) * 1000);
    if (!url_) {
        // Reported from the event loop, like every other ending.
        QTimer::singleShot(0, &idle_, [this] { Finish(kDoneBadUrl); });
        return;
    }
    Connect();
}

void Tx62httpclient::Connect() {
    // Runs for every hop, so every per-response field is reset here. cookies_ is not cleared, so
    // it carries over from one hop to the next.
    DropSocket();
    head_ = ResponseHead{};
    reader_ = std::make_unique<ResponseHeadReader>(cookies_);
    body_.clear();
    IncomingData.clear();
    expected_ = -1;
    received_ = 0;

    // s is the context of its own handlers, so they go away with the socket when DropSocket
    // deletes it.
    auto* s = new QSslSocket;
    socket_ = s;
    s->setReadBufferSize(kReadBuffer);
    QObject::connect(s, &QSslSocket::readyRead, s, [this] { DataArrived(); });
    QObject::connect(s, &QSslSocket::disconnected, s, [this] { Closed(); });
    QObject::connect(s, &QSslSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return; // disconnected follows
        // Qt's error number is added to the base: error number 1 gives 101.
        Finish(kDoneSocketError + static_cast<int>(e));
    });
    idle_.start(std::max(1, Timeout) * 1000);
    const QString host = QString::fromStdString(url_->host);
    const auto port = static_cast<quint16>(url_->port);
    if (url_->Secure()) {
        // For https: the request waits for the handshake, so nothing is written before encryption
        // is up.
        QObject::connect(s, &QSslSocket::encrypted, s, [this] { SendRequest(); });
        s->connectToHostEncrypted(host, port); // peer and host name verified by default
    } else {
        QObject::connect(s, &QSslSocket::connected, s, [this] { SendRequest(); });
        s->connectToHost(host, port);
    }
}

void Tx62httpclient::SendRequest() {
    // The clock restarts so the time spent connecting does not count against waiting for the
    // answer.
    idle_.start(std::max(1, Timeout) * 1000);
    RequestFields f;
    f.method = method_;
    f.url = *url_;
    f.cookies.assign(cookies_.begin(), cookies_.end());
    f.referer = Referer;
    f.agent = Agent;
    f.accept = Accept;
    f.noCache = NoCache;
    f.contentType = ContentPost;
    f.body = postBody_;
    const std::string text = BuildRequestText(f);
    // The whole request is written in one call, and the socket sends it as it can.
    socket_->write(text.data(), static_cast<qint64>(text.size()));
}

void Tx62httpclient::DataArrived() {
    // The loop stops as soon as the request ends or the socket is dropped inside it, for example
    // by a finish or a redirect.
    while (busy_ && socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray block = socket_->read(kReadBuffer);
        if (block.isEmpty()) break;
        idle_.start(std::max(1, Timeout) * 1000);
        std::string_view bytes(block.constData(), static_cast<std::size_t>(block.size()));
        // Bytes go to the head reader until it reports Done. Whatever it did not take in that
        // block is the first body data.
        if (reader_->state() == ResponseHeadReader::State::Headers) {
            const std::size_t taken = reader_->Feed(bytes);
            bytes.remove_prefix(taken);
            switch (reader_->state()) {
            case ResponseHeadReader::State::Headers:
                continue;
            case ResponseHeadReader::State::LineTooLong:
                Finish(kDoneHeaderLineTooLong);
                return;
            case ResponseHeadReader::State::TooManyLines:
                Finish(kDoneTooManyHeaders);
                return;
            case ResponseHeadReader::State::Done:
                HeadersDone();
                break;
            }
            // After HeadersDone the request may already be over (HEAD, zero length, too large) or
            // moved to a new connection.
            if (!busy_ || !socket_) return; // finished, or redirected to a new connection
        }
        if (busy_ && !bytes.empty()) TakeBody(bytes);
    }
}

void Tx62httpclient::HeadersDone() {
    head_ = reader_->head();
    // A negative expected_ means no length is known. Then only the close ends the body, in Closed.
    expected_ = head_.contentLength;
    received_ = 0;
    // A 3xx with a Location is followed only when MaxRedirects allows it. Otherwise it is the
    // answer.
    if (MaxRedirects > 0 && IsRedirect(head_.status) && !head_.location.empty()) {
        const auto next = ResolveRedirect(*url_, head_.location);
        if (!next) {
            Finish(kDoneBadRedirect);
            return;
        }
        // The count rises before the check: with MaxRedirects 5, five hops are followed and the
        // sixth ends with kDoneTooManyRedirects.
        if (++redirects_ > MaxRedirects) {
            Finish(kDoneTooManyRedirects);
            return;
        }
        url_ = next;
        urlText_ = url_->Text();
        // The new connection is made from the event loop, outside this socket's handler.
        QTimer::singleShot(0, &idle_, [this] {
            if (busy_) Connect();
        });
        DropSocket();
        return;
    }
    // A HEAD answer has no body, whatever length its headers give.
    if (method_ == "HEAD") {
        Finish(kDoneOk);
        return;
    }
    // A declared length over the limit is refused before any body is read: with MaxBody 0, a
    // length of 10 ends here.
    if (expected_ > MaxBody) {
        Finish(kDoneBodyTooLarge);
        return;
    }
    // No body bytes will arrive to trigger TakeBody's end check, so a zero length ends the request
    // here.
    if (expected_ == 0) Finish(kDoneOk);
}

void Tx62httpclient::TakeBody(std::string_view bytes) {
    // Bytes past the declared length are dropped: with expected 100 and received 90, a 30-byte
    // block is cut to 10.
    if (expected_ >= 0 && received_ + static_cast<std::int64_t>(bytes.size()) > expected_)
        bytes = bytes.substr(0, static_cast<std::size_t>(expected_ - received_));
    // The limit applies to the running total, so bodies without a length are bounded too.
    if (received_ + static_cast<std::int64_t>(bytes.size()) > MaxBody) {
        Finish(kDoneBodyTooLarge);
        return;
    }
    // IncomingData holds only this block and is replaced by the next one.
    IncomingData.assign(bytes);
    received_ += static_cast<std::int64_t>(bytes.size());
    if (BodySink) {
        bool ok = false;
        try {
            // An exception from the sink counts as false and ends the request.
            ok = BodySink(bytes);
        } catch (...) {
        }
        if (!ok) {
            Finish(kDoneSinkFailed);
            return;
        }
    } else {
        body_.append(bytes);
    }
    if (OnProgress) {
        try {
            OnProgress(*this, received_);
        } catch (...) {
        }
    }
    // busy_ is checked again because OnProgress may have aborted the request.
    if (busy_ && expected_ >= 0 && received_ >= expected_) Finish(kDoneOk);
}

void Tx62httpclient::Closed() {
    if (!busy_) return;
    // Drain what came with the close first.
    DataArrived();
    if (!busy_) return;
    const bool headersEnded = reader_ && reader_->state() == ResponseHeadReader::State::Done;
    const bool short_ = expected_ >= 0 && received_ < expected_;
    // Without a length, a close after the headers counts as complete. With expected 100 and
    // received 60, the result is kDoneTruncated.
    Finish(headersEnded && !short_ ? kDoneOk : kDoneTruncated);
}

void Tx62httpclient::DropSocket() {
    if (!socket_) return;
    QSslSocket* s = socket_;
    socket_ = nullptr;
    // The handlers are removed before abort, so its signals cannot re-enter Closed or Finish.
    // deleteLater is used because this may run inside the socket's own handler.
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    s->abort();
    s->deleteLater();
}

void Tx62httpclient::Finish(int code) {
    if (!busy_) return;
    // busy_ is cleared before OnDone, so OnDone may start a new request on this client.
    busy_ = false;
    idle_.stop();
    total_.stop();
    DropSocket();
    if (!OnDone) return;
    try {
        OnDone(*this, code);
    } catch (...) {
    }
}

} // namespace dorvane::net
