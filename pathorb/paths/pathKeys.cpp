/*
 * Binds F to a command whose argument is worked out from the set itself, which the binding holds
 * by reference and which must outlive it.
 */
#include "paths/pathKeys.h"

#include <algorithm>

std::string nextFollowed(const PathSet& set) {
    const auto at = std::find_if(set.paths.begin(), set.paths.end(),
                                 [&](const NamedPath& path) { return path.id == set.followed; });
    // With paths a and b the steps are "" to a, a to b, b to ""; a followed id no longer in the
    // set also gives "".
    const auto next = set.followed.empty() ? set.paths.begin() : at == set.paths.end() ? at : at + 1;
    return next == set.paths.end() ? std::string() : next->id;
}

void addPathKeys(KeyTable& table, const PathSet& set) {
    table.add({{'f', 'F'},
               ShiftRule::any,
               "F",
               "cycle the path the follow camera tracks: the main path, then each named one",
               "/pathorb/path/follow",
               [&set](const PlayerContext&) { return std::vector<KeyArgument>{nextFollowed(set)}; }});
}
