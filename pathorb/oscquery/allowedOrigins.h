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
//
// A page whose own name a rebinding DNS server points at this machine is of its own
// origin there and sends none for a GET: it is told apart by the name it asked for
// (the Host header). A request is served only for an address (IPv4 or IPv6), localhost,
// this machine's own name (and NAME.local, as DNS-SD finds it), or the host of an
// origin the user allowed; a request without Host (HTTP/1.0) is a program's.
struct AllowedOrigins {
    std::vector<std::string> own;      // the server's, once it is bound
    std::vector<std::string> allowed;  // the user's
    std::vector<std::string> ownNames = ownHostNames();

    static std::vector<std::string> ownHostNames();
};

constexpr const char* kAnyOrigin = "*";

std::vector<std::string> ownOrigins(const std::string& listenAddress, int port);

// origin: the request's Origin header; nothing when it had none.
bool originAllowed(const AllowedOrigins& origins, const std::optional<std::string>& origin);
// host: the request's Host header (a name or address, and maybe a port); nothing when
// it had none.
bool hostAllowed(const AllowedOrigins& origins, const std::optional<std::string>& host);
