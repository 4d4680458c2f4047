#pragma once

// The visualizer listens for commands here.
constexpr int kCommandPort = 12345;
// The visualizer answers a file command here, on the host its address pattern names.
constexpr int kReplyPort = 12346;
