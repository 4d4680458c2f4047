#pragma once

#include <cstdint>

#include "loading/loadingState.h"
#include "ofxOscReceiver.h"
#include "oscquery/oscQuery.h"
#include "paths/pathSet.h"
#include "player/commandTable.h"
#include "player/cueQueue.h"
#include "player/launchSettings.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/replies.h"
#include "player/replyBudget.h"
#include "player/routingReplies.h"
#include "recording/offscreenRecording.h"
#include "recording/windowCapture.h"
#include "showOutputs/showOutputs.h"
#include "state.h"
#include "tcp/oscTcp.h"
#include "view/sceneView.h"

// One run of the visualizer beside the core: the player's transport, the loading, the
// view, the capture of frames, the settings from the command line, the reply sink and
// the tables of commands, keys, options and status pairs. The program owns one; tests
// make their own. Nothing of it is global.
//
// The session wires itself on construction: each extension's entries go into the
// registry bound to the extension's own part of the session (its commands reach
// nothing else of it), and the loader's hooks and the time clock are handed to the
// player. The namespace reaches an extension only through those entries and hooks.
//
// The core's state is the program's own (file-level, as the core keeps it); the
// session holds it by reference, as it holds the sink that carries the replies.
struct Session {
    Session(VisualizerState& visualizer, PlayerReplies& replies);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // What a command or a key may touch at nowMicros.
    PlayerContext context(int64_t nowMicros);

    VisualizerState& visualizer;
    // The bounds of replies beyond loopback, on the sink given (replyBudget.h).
    ReplyBudget budget;
    // The session's sink: UDP through the budget, the streams' peers (OSCQuery's
    // WebSocket clients, OSC over TCP) beside.
    RoutingReplies routing;
    OscQuery oscQuery;
    OscTcp tcp;
    PlayerReplies& replies;
    PlayerState player;
    CueQueue cues;
    LoadingState loading;
    PathSet paths;
    SceneView view;
    WindowCapture capture;
    LaunchSettings launch;
    RecordSettings record;
    // PosiStageNet and ADM-OSC, off unless asked for.
    ShowOutputs showOutputs;
    PlayerRegistry registry;
    // The receiver of the command port, once the app has set it up: status reports what
    // it dropped.
    ofxOscReceiver* commandPort = nullptr;
};
