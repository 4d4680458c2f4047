// An LTC generator for the tests and for demos: libltc's encoder into a JACK output
// port, "ltc_generator:out". Usage: ltc_generator SERVER FPS START
//   FPS    24, 25, 29.97 (drop-frame) or 30;  START  the first timecode, HH:MM:SS:FF
// It prints "ready" once its port is there, then takes commands on standard input, one
// a line: "jump HH:MM:SS:FF" (the next frame sent is that one), "forward", "reverse"
// (frames run back, each played backward), "silence" (the signal stops; the timecode
// runs on unheard), "sound" (the signal comes back, where the timecode has run to),
// "quit". Each command is answered "ok" once the process thread has taken it.
#include <jack/jack.h>
#include <ltc.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// What one input line asks for. An empty field leaves that part of the generator as it is, which a
// plain false could not say.
struct Command {
    std::optional<SMPTETimecode> jump;
    std::optional<bool> reverse;
    std::optional<bool> silent;
};

// Shared by main and JACK's process thread. lock guards command alone: once the client is active,
// the encoder, the samples and the flags belong to the process thread, so main must change them
// through send.
struct Generator {
    LTCEncoder* encoder = nullptr;
    jack_port_t* out = nullptr;
    // The encoder's own 8-bit samples, given their full size once, before the process thread runs.
    std::vector<ltcsnd_sample_t> frame;
    std::vector<float> pending;  // samples encoded and not yet sent
    // Index of the first unsent sample in pending; once it reaches the end, the next frame is
    // encoded.
    std::size_t next = 0;
    bool reverse = false;
    bool silent = false;
    bool dropFrame = false;
    std::mutex lock;
    std::condition_variable taken;
    // A single slot: full from send until the process thread has taken it.
    std::optional<Command> command;
};

void quiet(const char*) {}

bool parseTimecode(const std::string& text, SMPTETimecode& timecode) {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    char separator = 0;
    // The last separator may be any character, so both "01:00:00:00" and "01:00:00;00" are read.
    // Fewer than five fields are refused.
    if (std::sscanf(text.c_str(), "%d:%d:%d%c%d", &hours, &minutes, &seconds, &separator, &frames) != 5) return false;
    // Clears the date fields too, which the text does not give.
    std::memset(&timecode, 0, sizeof timecode);
    std::strcpy(timecode.timezone, "+0000");
    timecode.hours = static_cast<unsigned char>(hours);
    timecode.mins = static_cast<unsigned char>(minutes);
    timecode.secs = static_cast<unsigned char>(seconds);
    timecode.frame = static_cast<unsigned char>(frames);
    return true;
}

void setTimecode(Generator& generator, SMPTETimecode& timecode) {
    ltc_encoder_set_timecode(generator.encoder, &timecode);
    // The drop-frame bit is not part of SMPTETimecode, so the frame is read back from the encoder,
    // given the bit and stored again.
    LTCFrame frame{};
    ltc_encoder_get_frame(generator.encoder, &frame);
    frame.dfbit = generator.dropFrame ? 1 : 0;
    ltc_encoder_set_frame(generator.encoder, &frame);
}

void encodeNextFrame(Generator& generator) {
    if (generator.reverse) {
        ltc_encoder_encode_reversed_frame(generator.encoder);
    } else {
        ltc_encoder_encode_frame(generator.encoder);
    }
    // Takes the encoded samples out of the encoder and says how many there are.
    const int samples = ltc_encoder_copy_buffer(generator.encoder, generator.frame.data());
    generator.pending.resize(static_cast<std::size_t>(samples));
    // The samples are unsigned with silence at 128: 128 becomes 0, 255 becomes 1 and 1 becomes -1.
    for (int i = 0; i < samples; ++i) generator.pending[i] = (generator.frame[i] - 128) / 127.0f;
    generator.next = 0;
    // Steps on right after encoding, so the encoder holds the frame to send next, not the one in
    // pending. takeCommand counts on this when it turns round.
    if (generator.reverse) {
        ltc_encoder_dec_timecode(generator.encoder);
    } else {
        ltc_encoder_inc_timecode(generator.encoder);
    }
}

void takeCommand(Generator& generator) {
    // The audio thread must not wait for main. If the lock is held, the command stays in its slot
    // until a later cycle.
    std::unique_lock<std::mutex> hold(generator.lock, std::try_to_lock);
    if (!hold.owns_lock() || !generator.command) return;
    Command& command = *generator.command;
    if (command.jump) {
        setTimecode(generator, *command.jump);
        // Drops what is left of the current frame, so the new timecode starts with the very next
        // sample.
        generator.pending.clear();
        generator.next = 0;
    }
    if (command.reverse && *command.reverse != generator.reverse) {
        // The frame just sent is the one to go back from.
        generator.reverse = *command.reverse;
        // Going forward with frame 10 just encoded, the encoder already holds 11; two steps back
        // give 9. Turning forward again works the same way: 10 encoded, 9 held, two steps on give
        // 11. The samples still pending are sent first.
        if (generator.reverse) {
            ltc_encoder_dec_timecode(generator.encoder);
            ltc_encoder_dec_timecode(generator.encoder);
        } else {
            ltc_encoder_inc_timecode(generator.encoder);
            ltc_encoder_inc_timecode(generator.encoder);
        }
    }
    if (command.silent) generator.silent = *command.silent;
    // Emptied before the notify, since the empty slot is what send waits for.
    generator.command.reset();
    generator.taken.notify_all();
}

int process(jack_nframes_t frames, void* data) {
    auto& generator = *static_cast<Generator*>(data);
    takeCommand(generator);
    auto* out = static_cast<float*>(jack_port_get_buffer(generator.out, frames));
    for (jack_nframes_t i = 0; i < frames; ++i) {
        // Frames and JACK cycles have different lengths, so a frame may start anywhere in the
        // buffer and carry on into the next call.
        if (generator.next >= generator.pending.size()) encodeNextFrame(generator);
        const float sample = generator.pending[generator.next++];
        // The sample is used up even when silent, which keeps the timecode moving.
        out[i] = generator.silent ? 0.0f : sample;
    }
    return 0;
}

// Returns only once the process thread has emptied the slot, so a command cannot overwrite the one
// before it. The wait lets go of the lock, without which takeCommand could never get it.
void send(Generator& generator, const Command& command) {
    std::unique_lock<std::mutex> hold(generator.lock);
    generator.command = command;
    generator.taken.wait(hold, [&generator] { return !generator.command; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ltc_generator SERVER 24|25|29.97|30 HH:MM:SS:FF\n");
        return 2;
    }
    const std::string fpsWord = argv[2];
    const double fps = std::stod(fpsWord);
    Generator generator;
    // Compares the word as typed, since 29.97 has no exact value as a double.
    generator.dropFrame = fpsWord == "29.97";
    SMPTETimecode start{};
    if (!parseTimecode(argv[3], start)) return 2;
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    // Joins the server named in the first argument and fails if it is not running, rather than
    // starting one.
    jack_client_t* client = jack_client_open(
        "ltc_generator", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    if (!client) {
        std::fprintf(stderr, "no JACK server %s\n", argv[1]);
        return 1;
    }
    const double sampleRate = jack_get_sample_rate(client);
    // Both 29.97 and 30 take the 525-line standard.
    const LTC_TV_STANDARD standard = fps == 25 ? LTC_TV_625_50 : (fps == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60);
    generator.encoder = ltc_encoder_create(sampleRate, fps, standard, 0);
    generator.frame.resize(ltc_encoder_get_buffersize(generator.encoder));
    setTimecode(generator, start);
    generator.out = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // The encoder, its buffer, the first timecode and the port are all set by now, because process
    // may be called as soon as the client is active.
    jack_set_process_callback(client, process, &generator);
    if (!generator.out || jack_activate(client) != 0) return 1;
    std::printf("ready\n");
    // Output to a pipe is held back in a buffer, so without the flush a test waiting for this line
    // would not see it.
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        Command command;
        SMPTETimecode timecode{};
        // A jump whose timecode cannot be read matches no branch and is answered "unknown";
        // nothing is sent to the process thread.
        if (line.rfind("jump ", 0) == 0 && parseTimecode(line.substr(5), timecode)) {
            command.jump = timecode;
        } else if (line == "forward" || line == "reverse") {
            command.reverse = line == "reverse";
        } else if (line == "silence" || line == "sound") {
            command.silent = line == "silence";
        } else {
            std::printf("unknown %s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        send(generator, command);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    // Closing the client ends the calls to process, which uses the encoder, so it has to come
    // before the encoder is freed.
    jack_client_close(client);
    ltc_encoder_free(generator.encoder);
    return 0;
}
