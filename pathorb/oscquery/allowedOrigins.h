#pragma once

#include <optional>
#include <string>
#include <vector>

// Which web pages may use the OSCQuery server. A browser names the page behind every
// request in its Origin header and lets any page open a WebSocket anywhere, so the
// server decides: a request without Origin comes from a program, not a page, and is
// served; one with an Origin is served only when that origin is the server's own
// (http://ADDRESS:PORT of the listen address, and of localhost and 127.0.0.1 when that
// is loopback or every address) or one the user allowed (--oscquery-origin, "*" for
// any, "null" for pages opened from a file). The others get no WebSocket, and their
// HTTP answers no Access-Control-Allow-Origin, so that their scripts cannot read them.
struct AllowedOrigins {
    std::vector<std::string> own;      // the server's, once it is bound
    std::vector<std::string> allowed;  // the user's
};

constexpr const char* kAnyOrigin = "*";

std::vector<std::string> ownOrigins(const std::string& listenAddress, int port);

// origin: the request's Origin header; nothing when it had none.
bool originAllowed(const AllowedOrigins& origins, const std::optional<std::string>& origin);
