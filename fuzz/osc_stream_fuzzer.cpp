// Arbitrary bytes as what one TCP connection of OSC over TCP delivers, taken apart the
// way the server's thread takes them: the first byte picks the framing (size, SLIP or
// automatic) and how the rest is cut into reads; the rest is the stream. Each packet the
// deframer hands over goes through the decoder as the server decodes it (the player's
// namespace widely, up to a stream packet's size), from a copy that ends at a guard page.
//
// Checked beside the sanitizers: the pieces the bytes come in change nothing (the same
// packets, the same fault, fed whole or cut); no packet passes the bound; and the
// packets framed again as the server frames its replies deframe to themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guardedBytes.h"
#include "ofxOscDecoder.h"
#include "oscStreamFraming.h"

namespace {

// Small, so that inputs reach it; the rule is the same at any bound.
constexpr std::size_t kLargestPacket = 4096;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "osc_stream_fuzzer: %s\n", what);
    std::abort();
}

struct Deframed {
    std::vector<std::string> packets;
    std::string fault;
    StreamFraming framing = StreamFraming::automatic;
};

// stream fed in reads of at most piece bytes (0: whole).
Deframed deframe(StreamFraming framing, const std::string& stream, std::size_t piece) {
    OscStreamDeframer deframer(framing, kLargestPacket);
    Deframed out;
    const std::size_t step = piece == 0 ? stream.size() : piece;
    for (std::size_t at = 0; at < stream.size() && out.fault.empty(); at += step) {
        const std::size_t size = std::min(step, stream.size() - at);
        out.fault = deframer.feed(stream.data() + at, size,
                                  [&](std::string&& packet) { out.packets.push_back(std::move(packet)); });
    }
    out.framing = deframer.framing();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    static GuardedBytes copy(kLargestPacket);
    const StreamFraming framings[] = {StreamFraming::size, StreamFraming::slip, StreamFraming::automatic};
    const StreamFraming framing = framings[(data[0] & 3) % 3];
    const std::size_t piece = data[0] >> 2;  // 0 to 63 bytes a read
    const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Deframed whole = deframe(framing, stream, 0);
    const Deframed cut = deframe(framing, stream, piece);
    if (whole.packets != cut.packets || whole.fault != cut.fault) fail("the pieces changed what came out");
    for (const std::string& packet : whole.packets) {
        if (packet.empty() || packet.size() > kLargestPacket) fail("a packet outside the bound");
        const char* bytes = copy.place(reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
        decodeReceivedDatagram(bytes, packet.size(), "127.0.0.1", 50000, "/pathorb/", kLargestOscStreamPacket);
    }
    if (whole.framing == StreamFraming::automatic) return 0;  // nothing came
    std::string again;
    for (const std::string& packet : whole.packets) again += framePacket(whole.framing, packet);
    const Deframed reread = deframe(whole.framing, again, piece);
    if (reread.packets != whole.packets || !reread.fault.empty()) fail("a framed packet did not deframe to itself");
    return 0;
}
