#pragma once

#include <memory>
#include <string>

// The OSCQuery server made known on the local network as "_oscjson._tcp" through the
// Avahi daemon, while the advertisement lives, and only where it can be reached: not at
// all when the server listens on a loopback address, on the listen address's interface
// alone when it listens on one address, on every interface for 0.0.0.0.
//
// Once advertise() has returned, the advertisement keeps itself up on the Avahi poll's
// own thread: a name taken by another service gives way to the next ("pathorb #2"), and
// a daemon that stops, or is not running yet, is waited for and told again when it runs.
// Nothing of the program is touched from that thread.
class DnsSdAdvert {
public:
    DnsSdAdvert();
    ~DnsSdAdvert();
    DnsSdAdvert(const DnsSdAdvert&) = delete;
    DnsSdAdvert& operator=(const DnsSdAdvert&) = delete;

    // Advertises the server on port of listenAddress (dotted IPv4). "" when the daemon
    // has taken the service, else why it is not advertised (now, or at all).
    std::string advertise(const std::string& name, int port, const std::string& listenAddress);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

constexpr const char* kOscJsonServiceType = "_oscjson._tcp";
