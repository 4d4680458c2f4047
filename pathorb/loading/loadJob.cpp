#include "loading/loadJob.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace {

// The parse threads yield to the drawing thread: on a machine with few cores a load
// must not take the frames' time.
constexpr int kParseNiceness = 10;

void yieldToFrames() {
    const pid_t thread = ::gettid();
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kParseNiceness);
}

}  // namespace

LoadJob::~LoadJob() {
    if (!worker.joinable()) return;
    parseProgress->cancel = true;
    worker.join();
}

void LoadJob::start(LoadRequest request) {
    parseProgress = std::make_unique<ParseProgress>();
    result = std::make_unique<FinishedLoad>();
    result->request = std::move(request);
    finished = false;
    worker = std::thread([this, done = result.get(), progress = parseProgress.get()] {
        // Helper threads of the parse inherit the lower priority.
        yieldToFrames();
        ParseSettings settings;
        settings.timeColumn = done->request.timeColumn;
        settings.progress = progress;
        done->outcome = parsePointFile(done->request.path.c_str(), settings, done->table);
        finished.store(true, std::memory_order_release);
    });
}

double LoadJob::progress() const { return worker.joinable() ? parseProgress->fraction() : 0.0; }

std::optional<FinishedLoad> LoadJob::takeIfFinished() {
    if (!worker.joinable() || !finished.load(std::memory_order_acquire)) return std::nullopt;
    worker.join();
    FinishedLoad taken = std::move(*result);
    result.reset();
    return taken;
}
