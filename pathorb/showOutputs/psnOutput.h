#pragma once

// The tracks as PosiStageNet trackers (psnPacket.h), off unless --psn or /pathorb/psn 1
// asks for it. Each visible track is the tracker of its order (shownTracks.h), named by
// its id; its position is its row's point taken from origin and times scale (the data's
// axes are the protocol's: x right, y up, z towards the camera).
//
// The frame hands over where the tracks are (a sample: the trackers' positions and the
// frame's time); a thread of the output's own sends the latest sample's data packets
// rate times a second whatever the frame rate (receivers expect 60 or more a second,
// and a window may draw fewer frames), and info packets (the system's name, every
// tracker's name) once a second. A data packet's time is its sample's; a tracker's speed
// is its change since the packets of the sample before, over the time between the two
// samples (0 in a tracker's first packets); packets of a sample sent again repeat it.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "showOutputs/psnPacket.h"
#include "showOutputs/shownTracks.h"
#include "showOutputs/udpTarget.h"

constexpr double kPsnLowestRate = 60.0;
constexpr double kPsnHighestRate = 1000.0;
constexpr int64_t kPsnInfoPeriodMicros = 1000000;
constexpr const char* kPsnSystemName = "pathorb";

struct PsnSettings {
    bool enabled = false;
    HostAndPort target{kPsnGroup, kPsnPort};
    double scale = 1.0;  // metres a unit of the data
    std::array<double, 3> origin{};
    double rate = kPsnLowestRate;  // data frames a second
};

// Where the tracks were at a frame: trackers with positions (speeds unset).
struct PsnSample {
    int64_t micros = 0;
    std::vector<PsnTracker> trackers;
};

PsnSample psnSample(const std::vector<ShownTrack>& tracks, const PsnSettings& settings, int64_t micros);

// The packets of a stream of samples, one thread's: speeds, frame ids, the times from
// the first sample's.
class PsnStream {
public:
    std::vector<PsnPacket> data(const PsnSample& sample);
    std::vector<PsnPacket> info(const PsnSample& sample);

private:
    uint64_t timestamp(const PsnSample& sample);
    bool started = false;
    int64_t firstMicros = 0;
    bool haveLast = false;
    int64_t lastMicros = 0;
    std::vector<PsnTracker> last;  // the last sample sent, with its speeds
    std::map<std::string, std::array<float, 3>> lastPositions;
    uint8_t dataFrame = 0;
    uint8_t infoFrame = 0;
};

// The sending thread: runs while the output is on.
class PsnSender {
public:
    PsnSender() = default;
    ~PsnSender();
    PsnSender(const PsnSender&) = delete;
    PsnSender& operator=(const PsnSender&) = delete;

    // Starts the thread (when not running) sending to socket at rate, from this sample on.
    void start(UdpTarget socket, double rate);
    void stop();
    bool running() const { return thread.joinable(); }
    void aim(UdpTarget socket);
    void setRate(double rate);
    void publish(PsnSample sample);

private:
    void run();

    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool haveSample = false;
    PsnSample latest;
    double rate = kPsnLowestRate;
    UdpTarget socket;
};

struct PsnOutput {
    PsnSettings settings;
    PsnSender sender;
    std::size_t lastTrackers = 0;
};

// Empty when PosiStageNet goes to target from now on (while on), else why not.
std::string aimPsn(PsnOutput& output, const HostAndPort& target);
// Empty when it is on (or off) as asked, else why not (its target cannot be had).
std::string switchPsn(PsnOutput& output, bool on);

// Once a frame, after the tracks found their rows: the sample for the thread. Switched
// on by the settings (--psn) it starts here; a target that cannot be had switches it off
// with a line on standard error.
void publishPsn(PsnOutput& output, const std::vector<ShownTrack>& tracks, int64_t nowMicros);
