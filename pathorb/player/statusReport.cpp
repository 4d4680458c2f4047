#include "player/statusReport.h"

#include "player/namespaceWords.h"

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
