#include "pointTable.h"

bool loadPointTable(VisualizerState& state, const char* path) {
    // The rows are built in the storage of the table they replace.
    ParsedPointFile parsed;
    parsed.rows.swap(state.pointTable);
    const ParseOutcome outcome = readPointTable(path, ParseSettings{}, parsed);
    if (outcome != ParseOutcome::parsed) {
        // Untouched when the file cannot be opened: the table stays as it was.
        parsed.rows.swap(state.pointTable);
        return false;
    }
    installPointTable(state, parsed);
    return true;
}

ParseOutcome readPointTable(const char* path, ParseSettings settings, ParsedPointFile& into) {
    ParseOutcome outcome = parsePointFile(path, settings, into);
    const bool cancelled = settings.progress && settings.progress->cancel;
    if (outcome == ParseOutcome::changedWhileRead && !cancelled) {
        settings.threads = 1;
        outcome = parsePointFile(path, settings, into);
    }
    return outcome;
}

void installPointTable(VisualizerState& state, ParsedPointFile& read) {
    state.pointTable.swap(read.rows);
    state.rowCount = static_cast<int>(state.pointTable.size() + 1);
    state.maxX = read.maxX;
    state.maxY = read.maxY;
    state.maxZ = read.maxZ;
    ++state.tableLoads;
}
