/*
 * Runs the console dialogue once in setup(), then polls for replies on each update and passes key
 * presses on. Prompts are read on the thread that runs the frame loop, so the window is neither
 * updated nor drawn while one waits for an answer.
 */
#include "testApp.h"

#include <cstdlib>
#include <iostream>

#include "commandSink.h"
#include "console.h"
#include "keyCommands.h"
#include "link.h"
#include "ofGraphics.h"
#include "panel.h"
#include "replies.h"
#include "settings.h"
#include "startupDialogue.h"

bool fileLoaded = false;

namespace {

// Exit status when the controller cannot get going: no reply port, or no dialogue.
constexpr int kStartFailure = 1;

Console& standardConsole() {
    static Console console{std::cin, std::cout, std::cerr};
    return console;
}

}  // namespace

void testApp::setup() {
    ofBackground(kBackgroundRed, kBackgroundGreen, kBackgroundBlue);
    const ControllerLink& link = controllerLink();
    sender.setup(link.targetHost, link.commandPort);
    // The receiver has said why on the error stream.
    if (!receiver.setup(link.replyPort, replyListenAddress(link.targetHost))) std::exit(kStartFailure);
    // The receiver is already bound here, so a Done reply has a port to arrive at even when it
    // comes before the first update().
    OscSenderSink sink(sender);
    if (!runStartupDialogue(standardConsole(), sink)) std::exit(kStartFailure);
}

void testApp::update() {
    // Drains everything that has queued up since the last frame, including messages that arrived
    // during a prompt.
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage reply;
        if (!receiver.getNextMessage(&reply)) return;
        // Once fileLoaded is set, each further one-argument message prompts for S again, whatever
        // its text.
        if (takeReply(reply, fileLoaded)) startPrompt();
    }
}

void testApp::startPrompt() {
    OscSenderSink sink(sender);
    runStartPrompt(fileLoaded, standardConsole(), sink);
}

void testApp::draw() {
    for (const PanelText& text : panelTexts()) ofDrawBitmapString(text.text, text.x, text.y);
}

void testApp::keyPressed(int key) {
    OscSenderSink sink(sender);
    handleKey(key, standardConsole(), sink);
}

void testApp::windowResized(int, int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
