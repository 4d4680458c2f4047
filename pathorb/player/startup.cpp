/*
 * Carries out the command line's requests: first the file and play, then the start messages. Those
 * go through the dispatcher with a StartAnswers as reply sink, which files each answer under the
 * port its message was given. The wait ends once each message has a done or a fail, and refusals
 * are then printed in the order of the messages.
 */
#include "player/startup.h"

#include <errno.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "player/dispatch.h"
#include "player/namespaceWords.h"
#include "player/replies.h"
#include "player/transport.h"

namespace {

constexpr const char* kThisMachine = "127.0.0.1";
// How long to wait between looks at the loads still reading.
constexpr std::chrono::milliseconds kLoadPoll{2};

// Each start message comes from a port of its own (its index + 1), so that its answer,
// whenever it comes, is told apart; what else it sends is not kept.
class StartAnswers : public PlayerReplies {
public:
    explicit StartAnswers(std::size_t count) : answers(count), reasons(count) {}
    void send(const ReplyTarget& target, const ofxOscMessage& message) override {
        // Port 1 is slot 0. Port 0 gives -1, which turns into a huge unsigned index and is dropped
        // by the check below.
        const auto index = static_cast<std::size_t>(target.port - 1);
        if (index >= answers.size()) return;
        const std::string& address = message.getAddress();
        if (address == kDoneAddress) answers[index] = Answer::done;
        if (address == kFailAddress) {
            answers[index] = Answer::fail;
            // Argument 0 is the command and argument 1 the reason; a fail without one leaves the
            // reason empty.
            reasons[index] = message.getNumArgs() > 1 ? message.getArgAsString(1) : std::string();
        }
    }
    bool allAnswered() const {
        for (const Answer answer : answers) {
            if (answer == Answer::none) return false;
        }
        return true;
    }
    bool refused(std::size_t index) const { return answers[index] == Answer::fail; }
    const std::string& reason(std::size_t index) const { return reasons[index]; }

private:
    // none must stay first: the vector's slots start at zero, which has to mean unanswered.
    enum class Answer { none, done, fail };
    std::vector<Answer> answers;
    std::vector<std::string> reasons;
};

}  // namespace

bool applyLaunchSettings(const LaunchSettings& settings, VisualizerState& visualizer, PlayerState& player,
                         const LaunchFileLoader& loadFile) {
    if (!settings.file.empty()) {
        // With its times, so that the time clock can play it.
        if (!loadFile(settings.file, visualizer, player)) return false;
        // Set only after the load succeeded, so that a failed one leaves the player's file as it
        // was.
        player.file = settings.file;
    }
    // Comes after the load, so that it is the loaded scene that starts.
    if (settings.play) play(visualizer, player);
    return true;
}

bool runStartMessages(const std::vector<StartMessage>& messages, PlayerContext& context,
                      const BetweenFrames& betweenFrames) {
    if (messages.empty()) return true;
    StartAnswers answers(messages.size());
    // The caller's context with answers in place of its reply sink, so that the replies come here.
    PlayerContext answered{context.visualizer, context.player,   answers,
                           context.registry,   context.settings, context.nowMicros};
    for (std::size_t index = 0; index < messages.size(); ++index) {
        ofxOscMessage message = messages[index].message;
        // The port is what ties an answer to its message, so it must match the index StartAnswers
        // takes from it.
        message.setRemoteEndpoint(kThisMachine, static_cast<int>(index + 1));
        dispatchPlayerMessage(message, answered);
    }
    while (!answers.allAnswered()) {
        std::this_thread::sleep_for(kLoadPoll);
        // Gets the same substituted context, so that an answer given late, by a load that finishes
        // here, is also recorded.
        if (betweenFrames) betweenFrames(answered);
    }
    bool allTaken = true;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        if (!answers.refused(index)) continue;
        // A load's reason names its file already.
        const std::string& origin = messages[index].origin;
        const std::string& reason = answers.reason(index);
        // With origin "a.txt", the reason "a.txt: cannot be read" is printed as it is, while
        // "cannot be read" gets "a.txt: " in front. A reason shorter than the origin simply
        // compares unequal.
        const bool named = reason.compare(0, origin.size() + 1, origin + ":") == 0;
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     (named ? reason : origin + ": " + reason).c_str());
        allTaken = false;
    }
    return allTaken;
}
