#include "replies.h"

#include "commands.h"

namespace {

// Any of three spellings counts as the Done reply. The text is fetched afresh for each
// comparison, so a numeric argument converts, with its warning, once per spelling.
bool readsDone(const ofxOscMessage& message) {
    return message.getArgAsString(0) == "done" || message.getArgAsString(0) == "Done" ||
           message.getArgAsString(0) == "DONE";
}

}  // namespace

bool takeReply(const ofxOscMessage& message, bool& fileLoaded) {
    if (message.getNumArgs() != 1) return false;
    if (readsDone(message)) fileLoaded = true;
    return true;
}

void runStartPrompt(bool fileLoaded, Console& console, CommandSink& sink) {
    if (!fileLoaded) return;
    if (!askForLetter(console, "Enter S to start animation..", 's')) {
        complain(console, "standard input has ended; the Start command was not sent");
        return;
    }
    say(console, "Sending Message and starting Animation..");
    sink.send(startCommand());
}
