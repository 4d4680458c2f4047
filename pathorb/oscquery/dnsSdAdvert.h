#pragma once

#include <memory>
#include <string>

// The OSCQuery server made known on the local network as "_oscjson._tcp" through the
// Avahi daemon, while the advertisement lives. Without a running daemon it does
// nothing: advertise() says so and the server serves as ever.
class DnsSdAdvert {
public:
    DnsSdAdvert();
    ~DnsSdAdvert();
    DnsSdAdvert(const DnsSdAdvert&) = delete;
    DnsSdAdvert& operator=(const DnsSdAdvert&) = delete;

    // "" once the daemon has taken the service, else why it is not advertised.
    std::string advertise(const std::string& name, int port);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

constexpr const char* kOscJsonServiceType = "_oscjson._tcp";
