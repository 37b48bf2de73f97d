#pragma once
// Sends one problem report to the report address as a POST of plain text, and says how
// it went. Made only after the user agreed (or the setting for reports is on).

#include <functional>
#include <string>

#include "net/Tx62httpclient.h"

namespace dorvane::net {

class ReportUpload {
  public:
    // done(code, status): code as Tx62httpclient's OnDone; status the server's answer.
    using Done = std::function<void(int code, int status)>;

    ReportUpload();
    // False when a report is on its way already or the address is not one the client asks.
    bool Send(const std::string& address, const std::string& report, Done done);
    bool Busy() const { return client_.Busy(); }
    Tx62httpclient& Client() { return client_; }

  private:
    Tx62httpclient client_;
};

// Whether an upload ended well: the request finished and the server took it (2xx).
inline bool UploadAccepted(int code, int status) {
    return code == kDoneOk && status >= 200 && status < 300;
}

} // namespace dorvane::net
