/*
 * Registers one service with the Avahi daemon and keeps it until the object is destroyed.
 * advertise builds the poll, the client and the group in turn and starts the poll's thread last;
 * on failure it returns the reason and leaves what it built in Impl for the destructor to free.
 */
#include "oscquery/dnsSdAdvert.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

struct DnsSdAdvert::Impl {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
};

DnsSdAdvert::DnsSdAdvert() : impl(std::make_unique<Impl>()) {}

DnsSdAdvert::~DnsSdAdvert() {
    // The thread stops first so that it cannot use the client while that is freed; the poll goes
    // last because the client was built on it.
    if (impl->poll) avahi_threaded_poll_stop(impl->poll);
    if (impl->client) avahi_client_free(impl->client);  // frees the group with it
    if (impl->poll) avahi_threaded_poll_free(impl->poll);
}

std::string DnsSdAdvert::advertise(const std::string& name, int port) {
    impl->poll = avahi_threaded_poll_new();
    if (!impl->poll) return "no Avahi poll";
    int error = 0;
    // Without the daemon this fails at once (AVAHI_CLIENT_NO_FAIL is not asked for).
    impl->client = avahi_client_new(avahi_threaded_poll_get(impl->poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!impl->client) return avahi_strerror(error);
    impl->group = avahi_entry_group_new(impl->client, nullptr, nullptr);
    if (!impl->group) return avahi_strerror(avahi_client_errno(impl->client));
    // Only adds the entry to the group, for IPv4 on every interface; the commit below registers
    // it. The last nullptr ends the list of TXT records.
    error = avahi_entry_group_add_service(impl->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                          name.c_str(), kOscJsonServiceType, nullptr, nullptr,
                                          static_cast<uint16_t>(port), nullptr);
    if (error == 0) error = avahi_entry_group_commit(impl->group);
    if (error != 0) return avahi_strerror(error);
    avahi_threaded_poll_start(impl->poll);
    return {};
}
