#pragma once

// Frames of the update hook's first step (finishLoad) until the load on the worker is in
// place and its continuation ran. The bound only keeps a broken load from hanging the
// suite; the wait ends on the condition, never on a time.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "loading/backgroundLoads.h"
#include "replySender.h"
#include "state.h"

inline void finishWhenDone(BackgroundLoads& loads, VisualizerState& state, ReplySender& replies) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (loads.busy() && std::chrono::steady_clock::now() < giveUp) {
        loads.finishLoad(state, replies);
        if (loads.busy()) std::this_thread::yield();
    }
    ASSERT_FALSE(loads.busy()) << "the load did not finish";
}
