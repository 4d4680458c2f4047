/*
 * Walks the user through the letter C, a file name and a rate, in that order, and sends a single
 * file command once all three are in hand. Each step returns early when the input ends, so the
 * sink is untouched unless the dialogue completes.
 */
#include "startupDialogue.h"

#include <string>

#include "commands.h"
#include "link.h"
#include "statusLine.h"

namespace {

// Returns false in every case, so that a step can complain and give up in one statement.
bool reportInputEnded(Console& console) {
    complain(console, "standard input ended before the start-up dialogue was complete; nothing was sent");
    return false;
}

// Asks until a number is read; false when the input ends first.
bool askForRate(Console& console, float& rate) {
    for (;;) {
        switch (askForNumber(console, "Enter the required fps for the animation..", rate)) {
            case ReadOutcome::read:
                return true;
            case ReadOutcome::inputEnded:
                return false;
            // The break leaves only the switch; the loop then prompts again.
            case ReadOutcome::notUnderstood:
                complain(console, "the rate must be a number, such as 25 or 12.5; the rest of that line was dropped");
                break;
            case ReadOutcome::outOfRange:
                complain(console, "the rate is out of range (beyond 3.4e38); the rest of that line was dropped");
                break;
        }
    }
}

// Written without a flush: nothing waits for it, and it goes out with the next prompt.
void writeListeningLine(Console& console) {
    console.out << "listening for osc messages on port " << controllerLink().replyPort << " to get file loaded trigger...\n";
}

}  // namespace

bool runStartupDialogue(Console& console, CommandSink& sink) {
    say(console, statusLine());
    // What follows the C on its line stays in the input and answers the next prompts: "c intro 25"
    // gives the file name intro and the rate 25, while "cube" gives the file name "ube".
    if (!askForLetter(console, "press C to start communication..", 'c')) return reportInputEnded(console);

    std::string fileName;
    if (askForWord(console, "Enter the file name..", fileName) != ReadOutcome::read) return reportInputEnded(console);

    float rate = 0.0f;
    if (!askForRate(console, rate)) return reportInputEnded(console);

    say(console, "Sending Message and preparing for Animation..");
    sink.send(fileCommand(fileName, rate));
    writeListeningLine(console);
    return true;
}
