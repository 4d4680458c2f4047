#include "loading/backgroundLoads.h"

#include <utility>

BackgroundLoads::~BackgroundLoads() {
    if (disposer.joinable()) disposer.join();
}

void BackgroundLoads::load(VisualizerState&, const char* path, std::function<void(ReplySender&)> afterLoad) {
    pending = Pending{};
    pending.coreAfterLoad = std::move(afterLoad);
    job.start(LoadRequest{path, 0});
}

void BackgroundLoads::loadNamed(const std::string& path, Acceptance accept, NamedContinuation afterLoad) {
    pending = Pending{};
    pending.accept = std::move(accept);
    pending.namedAfterLoad = std::move(afterLoad);
    job.start(LoadRequest{path, timeColumn});
}

void BackgroundLoads::finishLoad(VisualizerState& state, ReplySender& replies) {
    std::optional<FinishedLoad> finished = job.takeIfFinished();
    if (!finished) return;
    Pending done = std::move(pending);
    pending = Pending{};
    LoadReport report;
    if (finished->outcome != ParseOutcome::parsed) {
        report.failure = describeFailure(finished->outcome, finished->request.path);
    } else if (std::optional<std::string> refusal = done.accept ? done.accept(finished->table) : std::nullopt) {
        report.failure = *refusal;
    } else {
        report.loaded = true;
        report.rows = finished->table.rows.size();
        putInPlace(state, *finished);
    }
    if (done.coreAfterLoad) done.coreAfterLoad(replies);
    if (done.namedAfterLoad) done.namedAfterLoad(report, replies);
}

void BackgroundLoads::putInPlace(VisualizerState& state, FinishedLoad& finished) {
    ParsedPointFile& table = finished.table;
    state.pointTable.swap(table.rows);
    tableTimes.swap(table.times);
    state.rowCount = static_cast<int>(state.pointTable.size() + 1);
    state.maxX = table.maxX;
    state.maxY = table.maxY;
    state.maxZ = table.maxZ;
    tablePath = finished.request.path;
    tableTimeColumn = finished.request.timeColumn;
    disposeOf(std::move(table.rows), std::move(table.times));
}

void BackgroundLoads::disposeOf(std::vector<PointRow> rows, std::vector<double> times) {
    if (disposer.joinable()) disposer.join();
    disposer = std::thread([rows = std::move(rows), times = std::move(times)]() mutable {
        std::vector<PointRow>().swap(rows);
        std::vector<double>().swap(times);
    });
}

std::string describeFailure(ParseOutcome outcome, const std::string& path) {
    switch (outcome) {
        case ParseOutcome::cannotOpen:
            return path + ": cannot be opened";
        case ParseOutcome::changedWhileRead:
            return path + ": changed while it was read";
        case ParseOutcome::cancelled:
            return path + ": load cancelled";
        case ParseOutcome::parsed:
            break;
    }
    return std::string();
}
