#pragma once
// The program's own small HTTP/1.0 client: one request at a time, driven by the socket's
// events on the thread that owns it, ending with OnDone(client, code). "https:" goes
// through TLS with the system's certificate store, certificate and host name checked.
//
// A hostile server cannot hold it: the headers are bounded (ResponseHeadReader), the body
// is bounded by MaxBody whatever content-length claims, the clock restarts with every
// block of data and the whole request has a limit of its own.

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/HttpResponseHead.h"
#include "net/HttpUrl.h"

class QSslSocket;

namespace dorvane::net {

// OnDone codes. 0 and 2 as the socket layer gives them; socket errors are
// kDoneSocketError + Qt's error number; the client's own refusals follow.
enum DoneCode : int {
    kDoneOk = 0,
    kDoneTimeout = 2,
    kDoneSocketError = 100,
    kDoneBadUrl = 300,
    kDoneHeaderLineTooLong = 301,
    kDoneTooManyHeaders = 302,
    kDoneBodyTooLarge = 303,
    kDoneTruncated = 304, // closed before the headers ended or before content-length bytes
    kDoneBadRedirect = 305,
    kDoneTooManyRedirects = 306,
    kDoneAborted = 307,
    kDoneSinkFailed = 308,
};

class Tx62httpclient {
  public:
    Tx62httpclient();
    ~Tx62httpclient();
    Tx62httpclient(const Tx62httpclient&) = delete;
    Tx62httpclient& operator=(const Tx62httpclient&) = delete;

    std::string Agent = "Mozilla/5.0 (puma)";
    std::string Accept = "image/gif, image/jpeg, */*";
    bool NoCache = true;
    std::string ContentPost = "application/x-www-form-urlencoded";
    std::string Referer;
    int Timeout = 60;               // seconds without data
    int TotalTimeout = 600;         // seconds for the whole request
    std::int64_t MaxBody = 1 << 20; // bytes of body kept or passed on
    int MaxRedirects = 0;           // redirects followed (0: location is just a header)
    std::string IncomingData;       // the last block received
    std::function<void(Tx62httpclient&, int)> OnDone;
    std::function<void(Tx62httpclient&, std::int64_t)> OnProgress; // body bytes so far
    // When set, body bytes go here instead of Body(); false ends the request.
    std::function<bool(std::string_view)> BodySink;

    // False (and the URL is empty) for an address the client will not ask.
    bool SetURL(std::string_view text);
    const std::string& URL() const { return urlText_; }

    void GET() { Start("GET", {}); }
    void HEAD() { Start("HEAD", {}); }
    void POST(std::string body) { Start("POST", std::move(body)); }
    // Ends the running request; OnDone follows with kDoneAborted.
    void Abort();

    std::string HeaderValue(const std::string& lowerName) const;
    std::int64_t HeaderInt(const std::string& lowerName) const;
    const std::string& Body() const { return body_; }
    int Status() const { return head_.status; }
    bool Busy() const { return busy_; }
    std::int64_t Received() const { return received_; }
    const CookieJar& Cookies() const { return cookies_; }

  private:
    void Start(std::string method, std::string body);
    void Connect();
    void SendRequest();
    void DataArrived();
    void HeadersDone();
    void TakeBody(std::string_view bytes);
    void Closed();
    void Finish(int code);
    void DropSocket();

    std::optional<HttpUrl> url_;
    std::string urlText_;
    std::string method_;
    std::string postBody_;
    CookieJar cookies_;
    ResponseHead head_;
    std::unique_ptr<ResponseHeadReader> reader_;
    std::string body_;
    std::int64_t expected_ = -1;
    std::int64_t received_ = 0;
    int redirects_ = 0;
    bool busy_ = false;
    QPointer<QSslSocket> socket_;
    QTimer idle_;
    QTimer total_;
};

} // namespace dorvane::net
