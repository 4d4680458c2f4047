#include "pointTable.h"

#include <utility>

#include "pointFileParse.h"

bool loadPointTable(VisualizerState& state, const char* path) {
    // The rows are built in the storage of the table they replace.
    ParsedPointFile parsed;
    parsed.rows.swap(state.pointTable);
    ParseOutcome outcome = parsePointFile(path, ParseSettings{}, parsed);
    // A file that changed under a split read is read again the plain way, which reads
    // whatever the file then holds up to its end.
    if (outcome == ParseOutcome::changedWhileRead) {
        ParseSettings sequential;
        sequential.threads = 1;
        outcome = parsePointFile(path, sequential, parsed);
    }
    parsed.rows.swap(state.pointTable);
    if (outcome != ParseOutcome::parsed) return false;
    state.rowCount = static_cast<int>(state.pointTable.size() + 1);
    state.maxX = parsed.maxX;
    state.maxY = parsed.maxY;
    state.maxZ = parsed.maxZ;
    ++state.tableLoads;
    return true;
}
