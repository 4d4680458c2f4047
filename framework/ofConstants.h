#pragma once

// Window modes accepted by ofAppGlutWindow::setupOpenGL.
constexpr int OF_WINDOW = 0;
constexpr int OF_FULLSCREEN = 1;
constexpr int OF_GAME_MODE = 2;

// Key codes that are not characters. Special keys arrive with this offset added,
// so that they never collide with a character code (0 to 255).
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_MODIFIER = 0x0100;
