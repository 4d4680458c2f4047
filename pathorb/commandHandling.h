#pragma once

#include <functional>

#include "ofxOscMessage.h"
#include "pointTable.h"
#include "ports.h"
#include "replySender.h"
#include "state.h"

// How an accepted file command's load runs. load() reads the point file at path into
// state by loadPointTable's rules and then calls afterLoad, which sends the Done reply,
// with the sender to send it through: at once (through replies), or later from the
// update hook when the load runs on another thread (loading/backgroundLoads.h).
class FileCommandLoads {
public:
    virtual ~FileCommandLoads() = default;
    virtual void load(VisualizerState& state, const char* path, ReplySender& replies,
                      std::function<void(ReplySender&)> afterLoad) = 0;
};

// The controller's commands, as handleCommand recognised them.
enum class CoreCommand { none, file, start, gotoRow, fps };

// Acts on message when it is one of the controller's commands (file, Start, Goto, fps)
// and drops anything else without effect. An accepted file command sets the rate, loads
// the point file at pointFilePath and answers with a Done reply through replies, to
// replyPort on the host the address pattern names; through loads when given (the Done
// reply then follows the load), else read at once by loadPointTable's rules. Returns the
// command accepted, if any.
CoreCommand handleCommand(const ofxOscMessage& message, VisualizerState& state, ReplySender& replies,
                          const char* pointFilePath = kPointFileName, FileCommandLoads* loads = nullptr,
                          int replyPort = kReplyPort);
