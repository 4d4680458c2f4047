#pragma once

// Where the controller sends and listens by default (the command line may say otherwise:
// see link.h), and how its window looks.

// Host of the visualizer, and the address pattern of every command: the visualizer
// answers the file command on the host its address pattern names.
constexpr const char* kTargetHost = "localhost";
// The visualizer listens for commands here.
constexpr int kCommandPort = 12345;
// The visualizer sends its Done reply here.
constexpr int kReplyPort = 12346;

// The window: small enough to sit beside the visualizer's.
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 240;
// Top-left corner on the screen, to the right of where the visualizer usually sits.
constexpr int kWindowX = 600;
constexpr int kWindowY = 50;

// Dark green panel background, 0-255 scale.
constexpr int kBackgroundRed = 40;
constexpr int kBackgroundGreen = 100;
constexpr int kBackgroundBlue = 40;
