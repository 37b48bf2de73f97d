#pragma once
// The text of one HTTP/1.0 request, line by line in the client's fixed order.

#include <string>
#include <utility>
#include <vector>

#include "net/HttpUrl.h"

namespace dorvane::net {

struct RequestFields {
    std::string method = "GET";
    HttpUrl url;
    std::vector<std::pair<std::string, std::string>> cookies; // name, value as stored
    std::string referer;
    std::string agent;
    std::string accept;
    bool noCache = false;
    // POST only: the body and its type.
    std::string contentType;
    std::string body;
};

// The request, ending with an empty line (and the body for POST).
std::string BuildRequestText(const RequestFields& f);

// Standard Base64 with padding.
std::string Base64(std::string_view bytes);

} // namespace dorvane::net
