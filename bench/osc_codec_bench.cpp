// Encoding and decoding of each message the two programs exchange, as they build them:
// address pattern "localhost", one message in a bundle of its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"

namespace {

// A new value needs its own case in build, or its message goes out with an address and no
// arguments, and its own pair of captures at the end to be timed at all.
enum class CatalogMessage { File, Start, Goto, Fps, Done };

ofxOscMessage build(CatalogMessage kind) {
    ofxOscMessage message;
    message.setAddress("localhost");
    switch (kind) {
        case CatalogMessage::File:
            message.addStringArg("file");
            message.addStringArg("3dpoints.csv");
            message.addFloatArg(30.0f);
            break;
        case CatalogMessage::Start:
            message.addStringArg("Start");
            break;
        case CatalogMessage::Goto:
            message.addStringArg("Goto");
            message.addIntArg(120);
            break;
        case CatalogMessage::Fps:
            message.addStringArg("fps");
            message.addFloatArg(24.0f);
            break;
        case CatalogMessage::Done:
            message.addStringArg("Done");
            break;
    }
    return message;
}

// The buffer starts at full send size because the encoder writes into it; the size it returns then
// trims the vector, so decode is given the message's bytes and no padding.
std::vector<char> encoded(CatalogMessage kind) {
    std::vector<char> datagram(kOscSendBufferSize);
    datagram.resize(encodeOscBundle(build(kind), datagram.data(), datagram.size()));
    return datagram;
}

// Message and buffer are made before the loop, so an iteration times the encoding alone and reuses
// the same memory.
void encode(benchmark::State& state, CatalogMessage kind) {
    const ofxOscMessage message = build(kind);
    std::vector<char> buffer(kOscSendBufferSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeOscBundle(message, buffer.data(), buffer.size()));
        // Makes the compiler assume the bytes in buffer are read, so it cannot drop the writes as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void decode(benchmark::State& state, CatalogMessage kind) {
    const std::vector<char> datagram = encoded(kind);
    const std::string host = "127.0.0.1";
    for (auto _ : state) {
        // The vector is built and destroyed inside the loop, so allocating and freeing the
        // messages counts in the decoding time.
        std::vector<ofxOscMessage> messages = decodeOscDatagram(datagram.data(), datagram.size(), host, 54321);
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The second argument becomes the end of the reported name, here encode/file.
BENCHMARK_CAPTURE(encode, file, CatalogMessage::File);
BENCHMARK_CAPTURE(encode, Start, CatalogMessage::Start);
BENCHMARK_CAPTURE(encode, Goto, CatalogMessage::Goto);
BENCHMARK_CAPTURE(encode, fps, CatalogMessage::Fps);
BENCHMARK_CAPTURE(encode, Done, CatalogMessage::Done);
BENCHMARK_CAPTURE(decode, file, CatalogMessage::File);
BENCHMARK_CAPTURE(decode, Start, CatalogMessage::Start);
BENCHMARK_CAPTURE(decode, Goto, CatalogMessage::Goto);
BENCHMARK_CAPTURE(decode, fps, CatalogMessage::Fps);
BENCHMARK_CAPTURE(decode, Done, CatalogMessage::Done);

}  // namespace

BENCHMARK_MAIN();
