#include "commandHandling.h"
#include "pointTable.h"
#include "replySender.h"
#include "state.h"
#include "testApp.h"

// The update hook is the command handler: it empties the receiver's queue every frame,
// before the frame is drawn.
void testApp::update() {
    OscReplySender replies(sender);
    handleWaitingCommands(receiver, visualizer, replies);
}

void testApp::loadPointTable() { ::loadPointTable(visualizer, kPointFileName); }
