// A JACK transport peer for the tests: joins the server named, does one thing to its
// transport and leaves. Usage: jack_transport_tool SERVER query|start|stop|locate FRAME
// query prints "FRAME rolling|stopped"; locate waits until the server has moved there.
#include <jack/jack.h>
#include <jack/transport.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr auto kSettleStep = std::chrono::milliseconds(2);
constexpr int kSettleTries = 2500;

void quiet(const char*) {}

int usage() {
    std::fprintf(stderr, "usage: jack_transport_tool SERVER query|start|stop|locate FRAME\n");
    return 2;
}

// A request takes effect at the server's next cycle: wait for it there.
bool waitFor(jack_client_t* client, const std::function<bool(jack_transport_state_t, jack_nframes_t)>& reached) {
    for (int attempt = 0; attempt < kSettleTries; ++attempt) {
        jack_position_t position{};
        const jack_transport_state_t state = jack_transport_query(client, &position);
        if (reached(state, position.frame)) return true;
        std::this_thread::sleep_for(kSettleStep);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(
        "transport_tool", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    if (!client) {
        std::fprintf(stderr, "no JACK server %s\n", argv[1]);
        return 1;
    }
    if (jack_activate(client) != 0) return 1;
    const std::string action = argv[2];
    bool settled = true;
    if (action == "query") {
        jack_position_t position{};
        const jack_transport_state_t state = jack_transport_query(client, &position);
        std::printf("%u %s\n", position.frame, state == JackTransportRolling ? "rolling" : "stopped");
    } else if (action == "start") {
        jack_transport_start(client);
        settled =
            waitFor(client, [](jack_transport_state_t state, jack_nframes_t) { return state == JackTransportRolling; });
    } else if (action == "stop") {
        jack_transport_stop(client);
        settled =
            waitFor(client, [](jack_transport_state_t state, jack_nframes_t) { return state == JackTransportStopped; });
    } else if (action == "locate" && argc == 4) {
        const long frame = std::strtol(argv[3], nullptr, 10);
        jack_transport_locate(client, static_cast<jack_nframes_t>(frame));
        // Rolling, the frame passes the one asked for at once: within a quarter second is there.
        const long window = jack_get_sample_rate(client) / 4;
        settled = waitFor(client, [frame, window](jack_transport_state_t, jack_nframes_t at) {
            return static_cast<long>(at) >= frame && static_cast<long>(at) < frame + window;
        });
    } else {
        jack_client_close(client);
        return usage();
    }
    jack_client_close(client);
    return settled ? 0 : 1;
}
