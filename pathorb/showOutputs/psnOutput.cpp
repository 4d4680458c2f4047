/*
 * Carries track positions from the drawing frames to a sending thread that keeps its own pace.
 * Each frame publishPsn turns the tracks into a sample and PsnSender::publish stores it as the
 * latest; run wakes on its schedule, has its PsnStream make packets from that sample and sends
 * them. The lock guards the sample, the socket, the rate and the two flags, while the PsnStream is
 * local to the thread and needs none. A sample can be sent several times or be replaced before it
 * is sent at all.
 */
#include "showOutputs/psnOutput.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// At 60 packets a second this is a backlog of about six.
constexpr std::chrono::milliseconds kPsnLongestCatchUp{100};

float metres(double value) {
    // A float cannot hold every double, and converting one out of its range is undefined, so the
    // value is first held to the float limits.
    if (!std::isfinite(value)) return 0.0f;
    const double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::fmax(-largest, std::fmin(largest, value)));
}

void sendAll(UdpTarget& socket, const std::vector<PsnPacket>& packets) {
    for (const PsnPacket& packet : packets) socket.send(packet.data(), packet.size());
}

}  // namespace

PsnSample psnSample(const std::vector<ShownTrack>& tracks, const PsnSettings& settings, int64_t micros) {
    PsnSample sample;
    sample.micros = micros;
    sample.trackers.reserve(tracks.size());
    for (const ShownTrack& track : tracks) {
        // A tracker's id is 16 bits wide: order 65535 still fits, and the loop ends at the first
        // order beyond it.
        if (track.order > std::numeric_limits<uint16_t>::max()) break;
        PsnTracker tracker;
        tracker.id = static_cast<uint16_t>(track.order);
        tracker.name = track.name;
        for (int axis = 0; axis < 3; ++axis) {
            // With origin 2 and scale 0.5, a point at 6 is sent as 2.
            tracker.position[axis] = metres((track.point[axis] - settings.origin[axis]) * settings.scale);
        }
        sample.trackers.push_back(std::move(tracker));
    }
    return sample;
}

uint64_t PsnStream::timestamp(const PsnSample& sample) {
    // Whichever of data and info asks first sets the zero of the stream's time. A sample dated
    // before it gives 0 instead of wrapping to a huge unsigned number.
    if (!started) {
        started = true;
        firstMicros = sample.micros;
    }
    return static_cast<uint64_t>(std::max<int64_t>(sample.micros - firstMicros, 0));
}

std::vector<PsnPacket> PsnStream::data(const PsnSample& sample) {
    const uint64_t time = timestamp(sample);
    // The sample's time tells a new sample from a repeat. A repeat skips this block and goes out
    // with the speeds already in last, under a new frame id.
    if (!haveLast || sample.micros != lastMicros) {
        const double seconds = haveLast ? (sample.micros - lastMicros) / 1e6 : 0.0;
        last = sample.trackers;
        for (PsnTracker& tracker : last) {
            const auto before = lastPositions.find(tracker.name);
            // A tracker absent from the previous sample, or a clock that went back, leaves the
            // speed as the tracker was made.
            if (before == lastPositions.end() || seconds <= 0) continue;
            for (int axis = 0; axis < 3; ++axis) {
                // A move of 0.5 over 20000 microseconds is 0.5 / 0.02 = 25 a second.
                tracker.speed[axis] = metres((double(tracker.position[axis]) - before->second[axis]) / seconds);
            }
        }
        // Rebuilt from this sample alone, so a track that was hidden and returns does not get a
        // speed from an old position over the wrong time.
        lastPositions.clear();
        for (const PsnTracker& tracker : last) lastPositions[tracker.name] = tracker.position;
        lastMicros = sample.micros;
        haveLast = true;
    }
    // The frame id is one byte and goes from 255 back to 0; info packets count theirs separately.
    return psnDataPackets(last, time, dataFrame++);
}

std::vector<PsnPacket> PsnStream::info(const PsnSample& sample) {
    return psnInfoPackets(kPsnSystemName, sample.trackers, timestamp(sample), infoFrame++);
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
PsnSender::~PsnSender() { stop(); }

void PsnSender::start(UdpTarget target, double newRate) {
    if (running()) return;
    {
        std::lock_guard<std::mutex> held(lock);
        socket = std::move(target);
        rate = newRate;
        stopping = false;
        // Forgets the sample of an earlier run, so the new thread waits for a fresh one.
        haveSample = false;
    }
    thread = std::thread([this] { run(); });
}

void PsnSender::stop() {
    if (!running()) return;
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    wake.notify_all();
    // Joined with the lock released: the thread must take it again to leave its wait, and holding
    // it here would deadlock. After the join running() is false and start can be used again.
    thread.join();
}

void PsnSender::aim(UdpTarget target) {
    std::lock_guard<std::mutex> held(lock);
    socket = std::move(target);
}

void PsnSender::setRate(double newRate) {
    std::lock_guard<std::mutex> held(lock);
    rate = newRate;
}

void PsnSender::publish(PsnSample sample) {
    std::lock_guard<std::mutex> held(lock);
    latest = std::move(sample);
    haveSample = true;
    // This ends only the wait for the first sample; the later waits test stopping alone, so new
    // samples do not disturb the pace.
    wake.notify_all();
}

void PsnSender::run() {
    using Clock = std::chrono::steady_clock;
    PsnStream stream;
    // Held while packets are made and sent, and released only inside the waits, so aim, setRate
    // and publish take effect between rounds, never halfway through one.
    std::unique_lock<std::mutex> held(lock);
    // Nothing goes out before the first frame's sample.
    wake.wait(held, [this] { return stopping || haveSample; });
    Clock::time_point nextData = Clock::now();
    Clock::time_point nextInfo = nextData;
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        if (now >= nextData) {
            sendAll(socket, stream.data(latest));
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            // A wake-up the machine made late is made up by the next ones, so that the rate
            // holds over a second; beyond kPsnLongestCatchUp behind, the schedule starts anew.
            nextData += period;
            if (nextData < now - kPsnLongestCatchUp) nextData = now + period;
        }
        if (now >= nextInfo) {
            sendAll(socket, stream.info(latest));
            nextInfo += std::chrono::microseconds(kPsnInfoPeriodMicros);
            // Unlike data packets, missed info packets are not made up: the next is a full period
            // from now.
            if (nextInfo <= now) nextInfo = now + std::chrono::microseconds(kPsnInfoPeriodMicros);
        }
        wake.wait_until(held, std::min(nextData, nextInfo), [this] { return stopping; });
    }
}

std::string aimPsn(PsnOutput& output, const HostAndPort& target) {
    if (output.sender.running()) {
        UdpTarget socket;
        const std::string why = socket.open(target);
        // The new socket is opened before anything changes, so on failure the old socket and the
        // old target both stay in use. While the output is off only the setting changes.
        if (!why.empty()) return why;
        output.sender.aim(std::move(socket));
    }
    output.settings.target = target;
    return {};
}

std::string switchPsn(PsnOutput& output, bool on) {
    if (!on) {
        output.sender.stop();
        output.settings.enabled = false;
        output.lastTrackers = 0;
        return {};
    }
    if (!output.sender.running()) {
        UdpTarget socket;
        const std::string why = socket.open(output.settings.target);
        if (!why.empty()) return why;
        output.sender.start(std::move(socket), output.settings.rate);
    }
    output.settings.enabled = true;
    return {};
}

void publishPsn(PsnOutput& output, const std::vector<ShownTrack>& tracks, int64_t nowMicros) {
    if (!output.settings.enabled) return;
    if (!output.sender.running()) {
        const std::string why = switchPsn(output, true);
        if (!why.empty()) {
            std::fprintf(stderr, "psn: %s\n", why.c_str());
            // Cleared so that the failure is reported once and not again on every frame.
            output.settings.enabled = false;
            return;
        }
    }
    PsnSample sample = psnSample(tracks, output.settings, nowMicros);
    // Counted before the sample is moved away.
    output.lastTrackers = sample.trackers.size();
    output.sender.publish(std::move(sample));
}
