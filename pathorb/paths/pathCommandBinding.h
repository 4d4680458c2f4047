#pragma once

// How the per-path commands are bound into the player's table: a handler of the path
// set; the same for a command whose first argument is an id (the main path's id runs the
// main path's own command, mainPathCommands.h); or a handler of the path its first
// argument names (an id no path has fails "no path \"id\"").

#include <string>

#include "paths/mainPathCommands.h"
#include "paths/pathSet.h"
#include "player/commandTable.h"

inline std::string noPath(const std::string& id) { return "no path \"" + id + "\""; }

inline CommandHandler on(PathSet& set, CommandOutcome (*handler)(PathSet&, PlayerCall&)) {
    return [&set, handler](PlayerCall& call) { return handler(set, call); };
}

inline CommandHandler onId(PathSet& set, CommandOutcome (*handler)(PathSet&, PlayerCall&)) {
    return [&set, handler](PlayerCall& call) {
        if (namesMainPath(call)) return runOnMainPath(call);
        return handler(set, call);
    };
}

inline CommandHandler onPath(PathSet& set, CommandOutcome (*handler)(NamedPath&, PlayerCall&)) {
    return [&set, handler](PlayerCall& call) {
        if (namesMainPath(call)) return runOnMainPath(call);
        const std::string id = stringArgument(call.message, 0);
        NamedPath* path = set.find(id);
        if (!path) return CommandOutcome::fail(noPath(id));
        return handler(*path, call);
    };
}
