/*
 * Turns a key press in the window into a console question and, when the answer reads as a whole
 * number, one message to the sink. Each key has a table entry holding its wording and message
 * builder, so both run through the same askAndSend(). The read happens inside the key hook, so the
 * caller waits until the user answers or the input ends.
 */
#include "keyCommands.h"

#include <cstdint>
#include <string>

#include "commands.h"

namespace {

bool isLetterKey(int key, char lower, char upper) { return key == lower || key == upper; }

// What one key asks for and sends.
struct NumberCommand {
    const char* prompt;
    const char* numberName;   // for the complaint when it cannot be read
    const char* commandName;  // for the complaint when the input has ended
    // Called only after a successful read, so the 0 that number starts with is never sent unless
    // the user typed it.
    ofxOscMessage (*build)(int32_t number);
};

const NumberCommand kGotoKey{"Enter line number..", "line number", "Goto", gotoCommand};
const NumberCommand kFpsKey{"Enter fps rate..", "fps rate", "fps", fpsCommand};

void askAndSend(const NumberCommand& command, Console& console, CommandSink& sink) {
    int32_t number = 0;
    switch (askForWholeNumber(console, command.prompt, number)) {
        case ReadOutcome::read:
            say(console, "Sending Message and re-starting Animation..");
            sink.send(command.build(number));
            return;
        case ReadOutcome::notUnderstood:
            // Unlike the rate in the start-up dialogue, the number is not asked for again; the
            // user presses the key once more.
            complain(console, std::string("the ") + command.numberName +
                                  " must be a whole number; the rest of that line was dropped and nothing was sent");
            return;
        case ReadOutcome::outOfRange:
            complain(console, std::string("the ") + command.numberName +
                                  " is out of range (-2147483648 to 2147483647); the rest of that line was dropped "
                                  "and nothing was sent");
            return;
        case ReadOutcome::inputEnded:
            complain(console,
                     std::string("standard input has ended; the ") + command.commandName + " command was not sent");
            return;
    }
}

}  // namespace

void handleKey(int key, Console& console, CommandSink& sink) {
    // No key matches both tests, so one press sends at most one command.
    if (isLetterKey(key, 'u', 'U')) askAndSend(kGotoKey, console, sink);
    if (isLetterKey(key, 'r', 'R')) askAndSend(kFpsKey, console, sink);
}
