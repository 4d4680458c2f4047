// The panel's texts and where they go; the screenshot test checks how they look.
#include "panel.h"

#include <gtest/gtest.h>

#include "statusLine.h"

namespace {

// The words, host and port run together, as in "tolocalhost12345"; a blank added between them
// would fail here.
TEST(Panel, StatusLineJoinsItsPiecesWithoutSeparators) {
    EXPECT_EQ(statusLine(), "sending osc messages tolocalhost12345");
}

TEST(Panel, ShowsTheStatusLineAndFiveHelpLines) {
    const std::vector<PanelText> texts = panelTexts();
    // Position and text are compared together, character for character including trailing blanks,
    // so a change of wording in the panel must be made here too.
    const std::vector<std::tuple<float, float, std::string>> expected{
        {10, 20, "sending osc messages tolocalhost12345"},
        {10, 80, "Press U to update the frame number via osc message... "},
        {10, 100, "Then Enter the Line number in the commnad window.."},
        {10, 120, "Press R to change the fps via osc message... "},
        {10, 140, "Then Enter the fps rate in the commnad window.."},
        {10, 160, "Press ESC to quit the application (The Animation will continue).."},
    };
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the shorter list.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::make_tuple(texts[i].x, texts[i].y, texts[i].text), expected[i]) << "line " << i;
}

}  // namespace
