#pragma once

// Window modes accepted by ofAppGlutWindow::setupOpenGL.
constexpr int OF_WINDOW = 0;
constexpr int OF_FULLSCREEN = 1;
constexpr int OF_GAME_MODE = 2;

// Key codes that are not characters. Special keys arrive with this offset added,
// so that they never collide with a character code (0 to 255).
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_MODIFIER = 0x0100;

// Special keys as the key-press hook receives them: GLUT's code plus OF_KEY_MODIFIER.
constexpr int OF_KEY_LEFT = OF_KEY_MODIFIER | 100;
constexpr int OF_KEY_UP = OF_KEY_MODIFIER | 101;
constexpr int OF_KEY_RIGHT = OF_KEY_MODIFIER | 102;
constexpr int OF_KEY_DOWN = OF_KEY_MODIFIER | 103;
constexpr int OF_KEY_PAGE_UP = OF_KEY_MODIFIER | 104;
constexpr int OF_KEY_PAGE_DOWN = OF_KEY_MODIFIER | 105;
constexpr int OF_KEY_HOME = OF_KEY_MODIFIER | 106;
constexpr int OF_KEY_END = OF_KEY_MODIFIER | 107;
