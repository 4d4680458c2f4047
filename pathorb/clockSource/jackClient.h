#pragma once

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <variant>

// pathorb as a client of a JACK server: it touches no audio of its own (only the ports a
// source registers, read on JACK's thread) and never starts a server. The server is the
// one named (--jack-server), else JACK_DEFAULT_SERVER's, else "default", as JACK's own
// tools find it. The process function runs on JACK's thread: it must not block beyond a
// short lock. A server that goes away (killed, stopped) marks the client gone; the main
// thread sees it and closes the client, which JACK's shutdown callback may not.
class JackClient {
public:
    using Process = std::function<void(jack_client_t* client, jack_nframes_t frames)>;

    // The client, or why it could not join the server.
    static std::variant<std::unique_ptr<JackClient>, std::string> open(const std::string& serverName);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // A port of pathorb's ("pathorb:ltc-in"), or nothing when JACK refused it.
    jack_port_t* registerInput(const std::string& name, const char* type);
    // Connects a port of another client's to input; why not, if it could not.
    std::string connectFrom(const std::string& otherPort, jack_port_t* input);
    // Starts process on JACK's thread; why not, if it could not.
    std::string activate(Process process);

    bool gone() const { return serverGone.load(); }
    jack_client_t* handle() const { return client; }
    const std::string& serverName() const { return server; }

private:
    JackClient(jack_client_t* client, std::string server);
    static int onProcess(jack_nframes_t frames, void* self);
    static void onShutdown(jack_status_t, const char*, void* self);

    jack_client_t* client;
    std::string server;
    Process process;
    std::atomic<bool> serverGone{false};
    bool active = false;
};

// The server a client joins: named, else JACK_DEFAULT_SERVER's, else "default".
std::string jackServerName(const std::string& named);

// How long a source's readings stay fresh on this server: a few of its periods.
double lockedSecondsOf(jack_client_t* client);
