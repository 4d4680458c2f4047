// An MTC generator for the tests and for demos: quarter frames (and a full frame at
// each jump) into a JACK MIDI output, "mtc_generator:out", each at its sample.
// Usage: mtc_generator SERVER FPS START
//   FPS    24, 25, 29.97 (drop-frame) or 30;  START  the first timecode, HH:MM:SS:FF
// It prints "ready" once its port is there, then takes commands on standard input, one
// a line, as ltc_generator does: "jump HH:MM:SS:FF", "forward", "reverse", "silence"
// (the timecode runs on unsent), "sound", "quit"; each answered "ok" once taken.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr int kPieces = 8;

struct Timecode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// Main fills one field per input line and leaves the others empty; takeCommand touches only the
// state whose field holds a value, so a jump keeps the direction and the silence as they were.
struct Command {
    std::optional<Timecode> jump;
    std::optional<bool> reverse;
    std::optional<bool> silent;
};

struct Generator {
    jack_port_t* out = nullptr;
    int fps = 25;
    bool dropFrame = false;
    // 0 for 24 fps, 1 for 25, 2 for 29.97 and 3 for 30; sent in piece 7 and in the hours byte of
    // the full frame.
    int rateCode = 1;
    Timecode timecode;  // the frame the set being sent names
    int piece = 0;
    bool reverse = false;
    bool silent = false;
    bool fullFrameDue = false;
    double quarterSamples = 0.0;
    double untilNext = 0.0;  // samples from the period's start to the next quarter frame
    // Guards command alone: main sets the other fields before activation, and after that only the
    // process callback changes them.
    std::mutex lock;
    std::condition_variable taken;
    std::optional<Command> command;
};

void quiet(const char*) {}

// The %c takes any character before the frames, so 01:00:00;02 parses too. A failed parse may
// leave some fields written, so the result is usable only on true.
bool parseTimecode(const std::string& text, Timecode& timecode) {
    char separator = 0;
    return std::sscanf(text.c_str(), "%d:%d:%d%c%d", &timecode.hours, &timecode.minutes, &timecode.seconds, &separator,
                       &timecode.frames) == 5;
}

// Drop-frame: frame numbers 0 and 1 do not start a minute but each tenth.
bool dropped(const Generator& generator, const Timecode& timecode) {
    return generator.dropFrame && timecode.seconds == 0 && timecode.frames < 2 && timecode.minutes % 10 != 0;
}

// A continue in a do-while jumps to the condition, so every early exit is still tested by dropped.
// In drop-frame, 00:00:59:29 becomes 00:01:00:00, then frame 01, both dropped, and settles on
// 00:01:00:02.
void stepFrame(Generator& generator, Timecode& timecode) {
    do {
        if (++timecode.frames < generator.fps) continue;
        timecode.frames = 0;
        if (++timecode.seconds < 60) continue;
        timecode.seconds = 0;
        if (++timecode.minutes < 60) continue;
        timecode.minutes = 0;
        timecode.hours = (timecode.hours + 1) % 24;
    } while (dropped(generator, timecode));
}

// Borrows where stepFrame carries: in drop-frame, 00:01:00:02 passes the dropped frames 01 and 00
// and lands on 00:00:59:29.
void stepFrameBack(Generator& generator, Timecode& timecode) {
    do {
        if (--timecode.frames >= 0) continue;
        timecode.frames = generator.fps - 1;
        if (--timecode.seconds >= 0) continue;
        timecode.seconds = 59;
        if (--timecode.minutes >= 0) continue;
        timecode.minutes = 59;
        // Adding 23 instead of subtracting 1 keeps the operand from going negative: hour 0 gives
        // 23.
        timecode.hours = (timecode.hours + 23) % 24;
    } while (dropped(generator, timecode));
}

// Even pieces carry the low four bits, odd ones the rest: frame 29 (0x1D) goes out as 13, then 1.
// Piece 7 also holds the rate above the top hour bit: hour 17 with rate code 2 gives 1 | 4 = 5.
unsigned char nibble(const Generator& generator, int piece) {
    const Timecode& t = generator.timecode;
    switch (piece) {
        case 0:
            return t.frames & 0xF;
        case 1:
            return t.frames >> 4;
        case 2:
            return t.seconds & 0xF;
        case 3:
            return t.seconds >> 4;
        case 4:
            return t.minutes & 0xF;
        case 5:
            return t.minutes >> 4;
        case 6:
            return t.hours & 0xF;
        default:
            return ((t.hours >> 4) & 0x1) | generator.rateCode << 1;
    }
}

// The next quarter frame in the direction of play: two frames a set of eight.
void advance(Generator& generator) {
    // The timecode moves only as piece wraps, so the pieces of a set all describe one frame.
    if (!generator.reverse) {
        if (++generator.piece < kPieces) return;
        generator.piece = 0;
        stepFrame(generator, generator.timecode);
        stepFrame(generator, generator.timecode);
        return;
    }
    if (--generator.piece >= 0) return;
    generator.piece = kPieces - 1;
    stepFrameBack(generator, generator.timecode);
    stepFrameBack(generator, generator.timecode);
}

void takeCommand(Generator& generator) {
    // The audio callback must not wait for main, so it only tries the lock; a command missed now
    // is taken in a later period.
    std::unique_lock<std::mutex> hold(generator.lock, std::try_to_lock);
    if (!hold.owns_lock() || !generator.command) return;
    const Command& command = *generator.command;
    // Applied before the jump, which picks its first piece by direction: 7 in reverse, 0 forward.
    if (command.reverse) generator.reverse = *command.reverse;
    if (command.jump) {
        generator.timecode = *command.jump;
        generator.piece = generator.reverse ? kPieces - 1 : 0;
        generator.fullFrameDue = true;
    }
    if (command.silent) generator.silent = *command.silent;
    // The local reference points into this optional, so the reset follows its last use. Emptying
    // it is also the condition send waits for.
    generator.command.reset();
    generator.taken.notify_all();
}

int process(jack_nframes_t frames, void* data) {
    auto& generator = *static_cast<Generator*>(data);
    takeCommand(generator);
    void* out = jack_port_get_buffer(generator.out, frames);
    // JACK wants the MIDI buffer cleared in each cycle before events are written, even if none
    // follow.
    jack_midi_clear_buffer(out);
    if (generator.fullFrameDue && !generator.silent) {
        const Timecode& t = generator.timecode;
        // The rate shares a byte with the hours: code 1 at hour 10 gives 32 + 10 = 42. Written at
        // offset 0, ahead of the quarter frames, because JACK takes events in time order.
        const unsigned char full[] = {0xF0,
                                      0x7F,
                                      0x7F,
                                      0x01,
                                      0x01,
                                      static_cast<unsigned char>(generator.rateCode << 5 | t.hours),
                                      static_cast<unsigned char>(t.minutes),
                                      static_cast<unsigned char>(t.seconds),
                                      static_cast<unsigned char>(t.frames),
                                      0xF7};
        jack_midi_event_write(out, 0, full, sizeof full);
    }
    // Cleared in silence too, so a jump taken while silent sends no late full frame when sound
    // returns.
    generator.fullFrameDue = false;
    double at = generator.untilNext;
    // With 480 samples between quarter frames and a period of 1024, starting at 0, events fall at
    // 0, 480 and 960, and 1440 - 1024 = 416 carries over. The fraction is cut only for the event's
    // offset, so rounding does not build up.
    while (at < frames) {
        const unsigned char quarter[] = {
            0xF1, static_cast<unsigned char>(generator.piece << 4 | nibble(generator, generator.piece))};
        if (!generator.silent) jack_midi_event_write(out, static_cast<jack_nframes_t>(at), quarter, sizeof quarter);
        advance(generator);
        at += generator.quarterSamples;
    }
    generator.untilNext = at - frames;
    return 0;
}

void send(Generator& generator, const Command& command) {
    std::unique_lock<std::mutex> hold(generator.lock);
    generator.command = command;
    // Blocks until the callback has applied the command, so main's "ok" means it is in force. The
    // predicate covers spurious wakeups.
    generator.taken.wait(hold, [&generator] { return !generator.command; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mtc_generator SERVER 24|25|29.97|30 HH:MM:SS:FF\n");
        return 2;
    }
    const std::string fps = argv[2];
    Generator generator;
    generator.dropFrame = fps == "29.97";
    // 29.97 counts 30 frame numbers a second like 30; the dropped numbers and realFps make the
    // difference.
    generator.fps = fps == "24" ? 24 : (fps == "25" ? 25 : 30);
    generator.rateCode = fps == "24" ? 0 : (fps == "25" ? 1 : (generator.dropFrame ? 2 : 3));
    if (!parseTimecode(argv[3], generator.timecode)) return 2;
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(
        "mtc_generator", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    if (!client) {
        std::fprintf(stderr, "no JACK server %s\n", argv[1]);
        return 1;
    }
    const double realFps = generator.dropFrame ? 30000.0 / 1001.0 : generator.fps;
    // Kept fractional: 29.97 fps at 48000 Hz gives 400.4 samples.
    generator.quarterSamples = jack_get_sample_rate(client) / (4.0 * realFps);
    generator.out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, &generator);
    // The callback may run as soon as the client is active, so the port, rate and timecode are set
    // before this.
    if (!generator.out || jack_activate(client) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        Command command;
        Timecode timecode;
        // A jump whose timecode does not parse matches no later branch either and is answered as
        // unknown, leaving the generator untouched.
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
    jack_client_close(client);
    return 0;
}
