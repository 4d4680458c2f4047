/*
 * Gathers pairs from the status sources in the order given and flattens them into one reply, and
 * folds a playhead outside the table to the row that is reported.
 */
#include "player/statusReport.h"

#include <cstdint>

#include "player/namespaceWords.h"
#include "player/transport.h"
#include "state.h"

int rowAsDrawn(const VisualizerState& visualizer) {
    const int rows = tableRows(visualizer);
    if (rows <= 0) return visualizer.currentRow;
    int64_t folded = static_cast<int64_t>(visualizer.currentRow) % rows;
    // A C++ remainder takes the dividend's sign: row -1 of 10 leaves -1, which becomes 9.
    if (folded < 0) folded += rows;
    return static_cast<int>(folded);
}

StatusPairs gatherStatus(const std::vector<StatusSource>& sources, const PlayerContext& context) {
    StatusPairs pairs;
    for (const StatusSource& source : sources) source(context, pairs);
    return pairs;
}

ofxOscMessage statusMessage(const StatusPairs& pairs) {
    std::vector<ReplyValue> values;
    for (const auto& [key, value] : pairs) {
        values.emplace_back(key);
        values.push_back(value);
    }
    return makeReply(kStatusAddress, values);
}
