#include "panel.h"

#include "statusLine.h"

namespace {

// Every text starts this far from the window's left edge.
constexpr float kLeftMargin = 10.0f;
// Baseline of the status line.
constexpr float kStatusBaseline = 20.0f;
// Baseline of the first help line; the gap sets the help apart from the status line.
constexpr float kFirstHelpBaseline = 80.0f;
// From one help line's baseline to the next.
constexpr float kHelpLineSpacing = 20.0f;

const char* const kHelpLines[] = {
    "Press U to update the frame number via osc message... ",
    "Then Enter the Line number in the commnad window..",
    "Press R to change the fps via osc message... ",
    "Then Enter the fps rate in the commnad window..",
    "Press ESC to quit the application (The Animation will continue)..",
};

}  // namespace

std::vector<PanelText> panelTexts() {
    std::vector<PanelText> texts{{kLeftMargin, kStatusBaseline, statusLine()}};
    float baseline = kFirstHelpBaseline;
    for (const char* line : kHelpLines) {
        texts.push_back({kLeftMargin, baseline, line});
        baseline += kHelpLineSpacing;
    }
    return texts;
}
