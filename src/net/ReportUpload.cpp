/*
 * Holds one client set up for plain-text POSTs with a small answer limit, and reports its ending
 * to the caller as the client's code plus the HTTP status.
 */
#include "net/ReportUpload.h"

namespace dorvane::net {

ReportUpload::ReportUpload() {
    client_.ContentPost = "text/plain; charset=utf-8";
    client_.Timeout = 60;
    client_.TotalTimeout = 120;
    client_.MaxBody = 64 * 1024; // the server's answer is read, not kept for long
}

bool ReportUpload::Send(const std::string& address, const std::string& report, Done done) {
    if (client_.Busy() || !client_.SetURL(address)) return false;
    // The callback is moved into the client's OnDone, where Status() is still readable, because
    // Finish drops only the socket and keeps the response head.
    client_.OnDone = [done = std::move(done)](Tx62httpclient& c, int code) {
        if (done) done(code, c.Status());
    };
    client_.POST(report);
    return true;
}

} // namespace dorvane::net
