#include "oscquery/dnsSdAdvert.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <optional>

#include "player/launchSettings.h"

namespace {

// Everything below advertise() runs on the poll's thread, in Avahi's callbacks (which hold
// the poll's lock), or on the calling thread before the poll starts.
struct Advert {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::string name;  // the one asked for, then each alternative a collision led to
    int port = 0;
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    // Why the service did not go out, as far as advertise() sees it; read there only.
    int error = AVAHI_OK;
};

void connect(Advert& advert);

// The index of the interface that holds address; nothing when none does.
std::optional<AvahiIfIndex> interfaceHolding(const in_addr& address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<AvahiIfIndex> found;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr != address.s_addr) continue;
        // An address label ("eth0:1") names its interface as well.
        const unsigned index = ::if_nametoindex(entry->ifa_name);
        if (index != 0) found = static_cast<AvahiIfIndex>(index);
    }
    ::freeifaddrs(list);
    return found;
}

// Where the service may be advertised for a server listening on listenAddress: the
// interface (AVAHI_IF_UNSPEC for every one), or why nowhere.
struct Reach {
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    std::string unreachable;
};

Reach reachOf(const std::string& listenAddress) {
    if (isLoopbackAddress(listenAddress)) {
        return {AVAHI_IF_UNSPEC, "listening on " + listenAddress + " only, which no other machine reaches"};
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, listenAddress.c_str(), &parsed) != 1) {
        return {AVAHI_IF_UNSPEC, "\"" + listenAddress + "\" is no IPv4 address"};
    }
    if (parsed.s_addr == htonl(INADDR_ANY)) return {AVAHI_IF_UNSPEC, ""};
    const std::optional<AvahiIfIndex> interface = interfaceHolding(parsed);
    if (!interface) return {AVAHI_IF_UNSPEC, "no interface holds " + listenAddress};
    return {*interface, ""};
}

void takeAlternativeName(Advert& advert) {
    char* next = avahi_alternative_service_name(advert.name.c_str());
    advert.name = next;
    avahi_free(next);
}

// Puts the service into the (empty) group under the first name not taken on this host, and
// commits it; probing on the network may still find the name taken (onGroup).
int addAndCommit(Advert& advert) {
    int error = AVAHI_ERR_COLLISION;
    while (error == AVAHI_ERR_COLLISION) {
        error = avahi_entry_group_add_service(advert.group, advert.interface, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                              advert.name.c_str(), kOscJsonServiceType, nullptr, nullptr,
                                              static_cast<uint16_t>(advert.port), nullptr);
        if (error == AVAHI_ERR_COLLISION) takeAlternativeName(advert);
    }
    if (error == AVAHI_OK) error = avahi_entry_group_commit(advert.group);
    if (error != AVAHI_OK) avahi_entry_group_reset(advert.group);
    return error;
}

void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto& advert = *static_cast<Advert*>(data);
    if (state != AVAHI_ENTRY_GROUP_COLLISION) return;
    takeAlternativeName(advert);
    avahi_entry_group_reset(group);
    advert.error = addAndCommit(advert);
}

// The daemon runs with its host name settled: the service goes out anew.
void publish(Advert& advert) {
    if (!advert.group) advert.group = avahi_entry_group_new(advert.client, onGroup, &advert);
    if (!advert.group) {
        advert.error = avahi_client_errno(advert.client);
        return;
    }
    avahi_entry_group_reset(advert.group);
    advert.error = addAndCommit(advert);
}

void onClient(AvahiClient* client, AvahiClientState state, void* data) {
    auto& advert = *static_cast<Advert*>(data);
    // Called from inside avahi_client_new too, before it has returned the client.
    advert.client = client;
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            publish(advert);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name changes: the records go out again once it is settled.
            if (advert.group) avahi_entry_group_reset(advert.group);
            break;
        case AVAHI_CLIENT_FAILURE:
            advert.error = avahi_client_errno(client);
            if (advert.error != AVAHI_ERR_DISCONNECTED) break;
            // The daemon went away (a restart): a new client waits for it to come back.
            avahi_client_free(client);  // frees the group with it
            advert.client = nullptr;
            advert.group = nullptr;
            connect(advert);
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
    }
}

void connect(Advert& advert) {
    int error = AVAHI_OK;
    AvahiClient* client =
        avahi_client_new(avahi_threaded_poll_get(advert.poll), AVAHI_CLIENT_NO_FAIL, onClient, &advert, &error);
    advert.client = client;
    if (!client) advert.error = error;
}

}  // namespace

struct DnsSdAdvert::Impl : Advert {};

DnsSdAdvert::DnsSdAdvert() : impl(std::make_unique<Impl>()) {}

DnsSdAdvert::~DnsSdAdvert() {
    // The thread stops first so that it cannot use the client while that is freed; the poll goes
    // last because the client was built on it.
    if (impl->poll) avahi_threaded_poll_stop(impl->poll);
    if (impl->client) avahi_client_free(impl->client);  // frees the group with it
    if (impl->poll) avahi_threaded_poll_free(impl->poll);
}

std::string DnsSdAdvert::advertise(const std::string& name, int port, const std::string& listenAddress) {
    const Reach reach = reachOf(listenAddress);
    if (!reach.unreachable.empty()) return reach.unreachable;
    impl->name = name;
    impl->port = port;
    impl->interface = reach.interface;
    impl->poll = avahi_threaded_poll_new();
    if (!impl->poll) return "no Avahi poll";
    // With a daemon running the service is committed in here (onClient); without one the
    // client waits for it.
    connect(*impl);
    std::string problem;
    if (!impl->client) {
        problem = avahi_strerror(impl->error);
    } else if (avahi_client_get_state(impl->client) == AVAHI_CLIENT_CONNECTING) {
        problem = "the Avahi daemon is not running; advertised once it starts";
    } else if (impl->error != AVAHI_OK) {
        problem = avahi_strerror(impl->error);
    }
    if (impl->client) avahi_threaded_poll_start(impl->poll);
    return problem;
}
