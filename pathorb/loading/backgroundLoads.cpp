/*
 * Decides whether a point file is read on the calling thread or on the job's worker, and swaps the
 * table read into the program's state. Each way in ends in conclude(), which hands a table to
 * putInPlace() only when it loaded and was accepted. What is to follow a worker's load waits in
 * pending until finishLoad() finds the job finished. Replaced rows and times go to a disposer
 * thread, so that freeing them does not hold up a frame.
 */
#include "loading/backgroundLoads.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pointTable.h"

// Destroying a std::thread that is still joinable ends the program, so the last disposal is waited
// for.
BackgroundLoads::~BackgroundLoads() {
    if (disposer.joinable()) disposer.join();
}

namespace {

// A file that is not there fails at once as well, as quickly as it is looked up.
bool readsAtOnce(const char* path, std::uint64_t limit) {
    // Without this test a limit of 0 would still read a missing file at once, as the failed stat
    // below answers true.
    if (limit == 0) return false;
    struct stat status {};
    if (::stat(path, &status) != 0) return true;
    return S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) < limit;
}

}  // namespace

void BackgroundLoads::load(VisualizerState& state, const char* path, ReplySender& replies,
                           std::function<void(ReplySender&)> afterLoad) {
    // While a job runs, its older table would be put in place later, over one read here.
    if (!job.running() && readsAtOnce(path, readAtOnceBytes)) {
        loadNow(state, path, replies, afterLoad);
        return;
    }
    pending = Pending{};
    pending.coreAfterLoad = std::move(afterLoad);
    job.start(LoadRequest{path, false, ColumnRequest{}});
}

void BackgroundLoads::loadNow(VisualizerState& state, const char* path, ReplySender& replies,
                              const std::function<void(ReplySender&)>& afterLoad) {
    FinishedLoad finished = readNow(LoadRequest{path, false, ColumnRequest{}});
    conclude(state, finished, Acceptance{});
    afterLoad(replies);
}

void BackgroundLoads::loadNamed(const std::string& path, Acceptance accept, NamedContinuation afterLoad,
                                Confinement confinement) {
    pending = Pending{};
    pending.accept = std::move(accept);
    pending.namedAfterLoad = std::move(afterLoad);
    job.start(namedRequest(path, confinement));
}

void BackgroundLoads::reload(Acceptance accept, NamedContinuation afterLoad) {
    pending = Pending{};
    pending.accept = [accept = std::move(accept),
                      endedLine = tableEndsWithLineBreak](const FinishedLoad& finished) -> std::optional<std::string> {
        // A table whose file ended "3 4 5" and a line break stays when the file now ends "3 4"; a
        // file that had no final line break before is not held to one.
        if (endedLine && finished.loaded && !finished.endsWithLineBreak) {
            return finished.request.path + ": " + kCutShortRefusal;
        }
        return accept ? accept(finished) : std::nullopt;
    };
    pending.namedAfterLoad = std::move(afterLoad);
    // The request kept with the table carries its columns and confinement, so a column choice
    // changed since does not alter the reload.
    job.start(tableSource);
}

LoadReport BackgroundLoads::loadNamedNow(VisualizerState& state, const std::string& path, const Acceptance& accept) {
    job.start(namedRequest(path, Confinement::none));
    std::optional<FinishedLoad> finished;
    while (!(finished = job.takeIfFinished())) std::this_thread::yield();
    return conclude(state, *finished, accept);
}

void BackgroundLoads::finishLoad(VisualizerState& state, ReplySender& replies) {
    std::optional<FinishedLoad> finished = job.takeIfFinished();
    if (!finished) return;
    // Emptied before the continuation runs: one that starts another load fills pending again, and
    // clearing it afterwards would lose that load's continuation.
    Pending done = std::move(pending);
    pending = Pending{};
    const LoadReport report = conclude(state, *finished, done.accept);
    if (done.coreAfterLoad) done.coreAfterLoad(replies);
    if (done.namedAfterLoad) done.namedAfterLoad(report);
}

LoadReport BackgroundLoads::conclude(VisualizerState& state, FinishedLoad& finished, const Acceptance& accept) {
    LoadReport report;
    if (!finished.loaded) {
        report.failure = finished.failure;
    } else if (std::optional<std::string> refusal = accept ? accept(finished) : std::nullopt) {
        report.failure = *refusal;
    } else {
        report.loaded = true;
        // Counted before putInPlace(), which gives the table's rows away.
        report.rows = finished.table.rows.size();
        report.linesSkipped = finished.linesSkipped;
        report.columns = finished.columns;
        putInPlace(state, finished);
    }
    return report;
}

void BackgroundLoads::putInPlace(VisualizerState& state, FinishedLoad& finished) {
    ParsedPointFile& table = finished.table;
    installPointTable(state, table);
    // After the swap table.times holds the replaced table's times, which go to the disposer below.
    tableTimes.swap(table.times);
    tableSource = finished.request;
    tableEndsWithLineBreak = finished.endsWithLineBreak;
    tableTimeFault = finished.timeFault;
    disposeOf(std::move(table.rows), std::move(table.times));
}

namespace {

// Given back to the kernel at a time before a large table is freed: unmapping it whole
// holds the process's memory map as long as that takes, and the drawing thread waits.
constexpr std::uintptr_t kReleasePieceBytes = std::uintptr_t{4} << 20;

// Gives back whole pages inside the buffer alone, as its edge pages may hold other data: begin
// rounds up, end rounds down. With 4096-byte pages, 10000 bytes at address 5000 give 8192 to
// 12288, one page. The contents are lost, so nothing may read them afterwards.
void releaseInPieces(void* data, std::size_t bytes) {
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (first + bytes) & ~(pageSize - 1);
    for (std::uintptr_t piece = begin; piece < end; piece += kReleasePieceBytes) {
        ::madvise(reinterpret_cast<void*>(piece), std::min(kReleasePieceBytes, end - piece), MADV_DONTNEED);
    }
}

}  // namespace

void BackgroundLoads::disposeOf(std::vector<PointRow> rows, std::vector<double> times) {
    // Assigning to a joinable std::thread would end the program, so a second disposal waits for
    // the first.
    if (disposer.joinable()) disposer.join();
    disposer = std::thread([rows = std::move(rows), times = std::move(times)]() mutable {
        releaseInPieces(rows.data(), rows.capacity() * sizeof(PointRow));
        releaseInPieces(times.data(), times.capacity() * sizeof(double));
        std::vector<PointRow>().swap(rows);
        std::vector<double>().swap(times);
    });
}
