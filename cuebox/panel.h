#pragma once

#include <string>
#include <vector>

// One text of the panel, with the left end of its baseline in window pixels.
struct PanelText {
    float x;
    float y;
    std::string text;
};

// The panel in drawing order: the status line, then the help for the U, R and ESC keys.
// Nothing in it changes while the program runs.
std::vector<PanelText> panelTexts();
