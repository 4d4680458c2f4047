/*
 * Wraps a JACK client's life: open joins a server, activate hands a function to JACK's thread, and
 * the destructor closes the client. Control comes back through two static callbacks that receive
 * the object as a plain pointer, so it must stay at one address until closed. The shutdown
 * callback sets just an atomic flag, which other threads read through gone.
 */
#include "clockSource/jackClient.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kClientName = "pathorb";
// Readings come every period; a few periods without one (a server busy elsewhere) keep
// the lock.
constexpr int kPeriodsOfLock = 8;
constexpr double kLeastLockedSeconds = 0.1;

// JACK prints each failed connection attempt on its own; pathorb says why in one line.
void quietJack(const char*) {}

}  // namespace

std::string jackServerName(const std::string& named) {
    if (!named.empty()) return named;
    const char* fromEnvironment = std::getenv("JACK_DEFAULT_SERVER");
    // A variable set to an empty string counts as unset.
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return "default";
}

std::variant<std::unique_ptr<JackClient>, std::string> JackClient::open(const std::string& serverName) {
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
    jack_status_t status{};
    // JackServerName makes JACK read the server name from the extra argument; JackNoStartServer
    // makes the call fail instead of launching a server.
    jack_client_t* client = jack_client_open(
        kClientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, serverName.c_str());
    if (!client) {
        if (status & JackServerFailed) return "no JACK server \"" + serverName + "\" is running";
        return "the JACK server \"" + serverName + "\" refused the client";
    }
    return std::unique_ptr<JackClient>(new JackClient(client, serverName));
}

JackClient::JackClient(jack_client_t* client, std::string server) : client(client), server(std::move(server)) {
    // JACK wants its callbacks registered before the client is activated, so this belongs in the
    // constructor.
    jack_on_info_shutdown(client, &JackClient::onShutdown, this);
}

JackClient::~JackClient() {
    // Once the server is gone the client only needs its memory back.
    if (active && !gone()) jack_deactivate(client);
    jack_client_close(client);
}

jack_port_t* JackClient::registerInput(const std::string& name, const char* type) {
    return jack_port_register(client, name.c_str(), type, JackPortIsInput, 0);
}

std::string JackClient::connectFrom(const std::string& otherPort, jack_port_t* input) {
    if (!jack_port_by_name(client, otherPort.c_str())) return "no JACK port \"" + otherPort + "\"";
    // JACK takes the source port first and the destination second, and connects a client's own
    // ports once it is active, so activate has to come before this.
    if (jack_connect(client, otherPort.c_str(), jack_port_name(input)) != 0) {
        return "could not connect the JACK port \"" + otherPort + "\"";
    }
    return {};
}

std::string JackClient::activate(Process function) {
    // Stored before activation, because JACK's thread may call onProcess before jack_activate has
    // returned.
    process = std::move(function);
    if (jack_set_process_callback(client, &JackClient::onProcess, this) != 0 || jack_activate(client) != 0) {
        return "the JACK server \"" + server + "\" would not run the client";
    }
    // Stays false after a failure, so the destructor then closes the client without deactivating
    // it.
    active = true;
    return {};
}

int JackClient::onProcess(jack_nframes_t frames, void* self) {
    auto* jack = static_cast<JackClient*>(self);
    jack->process(jack->client, frames);
    return 0;
}

void JackClient::onShutdown(jack_status_t, const char*, void* self) {
    static_cast<JackClient*>(self)->serverGone = true;
}

double lockedSecondsOf(jack_client_t* client) {
    const jack_nframes_t rate = jack_get_sample_rate(client);
    const jack_nframes_t period = jack_get_buffer_size(client);
    // At 48000 Hz, 1024 frames a period give 8 x 1024 / 48000, about 0.17 s; 256 frames give 0.043
    // s, which is raised to 0.1.
    return std::max(kLeastLockedSeconds, rate > 0 ? kPeriodsOfLock * static_cast<double>(period) / rate : 0.0);
}
