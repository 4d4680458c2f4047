/*
 * Reads a point file on the calling thread (readNow()) or on one worker that lives from the first
 * start() to the destructor. start() sets out a fresh result and progress under the lock and wakes
 * work(), which reads into them with the lock released and then sets finished; takeIfFinished()
 * moves the result out. While working is set the worker holds bare pointers to both, so start()
 * waits on idle before replacing them.
 */
#include "loading/loadJob.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "loading/namedPointFile.h"
#include "pointTable.h"

namespace {

// The parse threads yield to the drawing thread: on a machine with few cores a load
// must not take the frames' time.
constexpr int kParseNiceness = 10;

void yieldToFrames() {
    // On Linux, PRIO_PROCESS with a thread's id changes that thread's niceness alone, so the
    // drawing thread keeps its own.
    const pid_t thread = ::gettid();
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kParseNiceness);
}

void readPointFile(FinishedLoad& done, ParseProgress& progress) {
    ParseSettings settings;
    settings.progress = &progress;
    const ParseOutcome outcome = readPointTable(done.request.path.c_str(), settings, done.table);
    done.loaded = outcome == ParseOutcome::parsed;
    if (!done.loaded) done.failure = done.request.path + ": " + parseFailureReason(outcome, done.table);
}

void readNamedFile(FinishedLoad& done, ParseProgress& progress) {
    NamedReadOptions options;
    options.columns = done.request.columns;
    options.confinement = done.request.confinement;
    options.progress = &progress;
    NamedLoadResult result = readNamedPointFile(done.request.path, options);
    done.loaded = result.loaded;
    done.failure = std::move(result.failure);
    done.linesSkipped = result.linesSkipped;
    done.columns = std::move(result.columns);
    done.endsWithLineBreak = result.endsWithLineBreak;
    // Copied before the next statement moves the table away.
    done.timeFault = result.table.timeFault;
    done.table = std::move(result.table);
}

void read(FinishedLoad& done, ParseProgress& progress) {
    if (done.request.named) {
        readNamedFile(done, progress);
    } else {
        readPointFile(done, progress);
    }
}

}  // namespace

FinishedLoad readNow(LoadRequest request, ParseProgress* progress) {
    FinishedLoad done;
    done.request = std::move(request);
    ParseProgress own;
    read(done, progress ? *progress : own);
    return done;
}

LoadJob::~LoadJob() {
    if (!worker.joinable()) return;
    // Lets a read under way stop early; ending is looked at only between jobs.
    if (parseProgress) parseProgress->cancel = true;
    {
        const std::lock_guard<std::mutex> held(lock);
        ending = true;
    }
    wake.notify_one();
    worker.join();
}

void LoadJob::start(LoadRequest request) {
    if (!worker.joinable()) worker = std::thread([this] { work(); });
    {
        // A load still being read is given up: its buffers go only once the worker has
        // let go of them.
        std::unique_lock<std::mutex> held(lock);
        if (working && parseProgress) parseProgress->cancel = true;
        idle.wait(held, [this] { return !working; });
        parseProgress = std::make_unique<ParseProgress>();
        result = std::make_unique<FinishedLoad>();
        result->request = std::move(request);
        // A load given up may have set this at its end; left true, it would hand out the new
        // result before it is read.
        finished = false;
        busy = true;
        jobWaiting = true;
    }
    wake.notify_one();
}

void LoadJob::work() {
    // Helper threads of the parse inherit the lower priority.
    yieldToFrames();
    for (;;) {
        FinishedLoad* done = nullptr;
        ParseProgress* progress = nullptr;
        {
            std::unique_lock<std::mutex> held(lock);
            wake.wait(held, [this] { return jobWaiting || ending; });
            if (ending) return;
            jobWaiting = false;
            working = true;
            done = result.get();
            progress = parseProgress.get();
        }
        read(*done, *progress);
        {
            const std::lock_guard<std::mutex> held(lock);
            working = false;
            // The release pairs with the acquire in takeIfFinished(): once the main thread sees
            // the flag, it sees the whole result.
            finished.store(true, std::memory_order_release);
        }
        idle.notify_all();
    }
}

// Before the first start() there is no parseProgress, which busy keeps from being touched.
double LoadJob::progress() const { return busy ? parseProgress->fraction() : 0.0; }

std::optional<FinishedLoad> LoadJob::takeIfFinished() {
    // finished stays true after the outcome is taken, when result is null, so busy has to be
    // tested too.
    if (!busy || !finished.load(std::memory_order_acquire)) return std::nullopt;
    busy = false;
    FinishedLoad taken = std::move(*result);
    result.reset();
    return taken;
}
