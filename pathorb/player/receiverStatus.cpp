/*
 * Adds a status pair whose counter is read anew for each report and capped at 2147483647, the most
 * its int32_t can hold.
 */
#include "player/receiverStatus.h"

#include <algorithm>
#include <limits>

void addReceiverStatus(std::vector<StatusSource>& sources, std::function<uint64_t()> droppedDatagrams) {
    sources.push_back([droppedDatagrams = std::move(droppedDatagrams)](const PlayerContext&, StatusPairs& pairs) {
        const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        pairs.emplace_back("dropped", static_cast<int32_t>(std::min(droppedDatagrams(), most)));
    });
}
