// The visualizer's hooks. Commands arrive on the command port and are handled in
// update(); draw() shows the waiting screen until the Start command, then the scene.
#include "testApp.h"

#include <GL/gl.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "clockSource/clockCommands.h"
#include "floorTexture.h"
#include "frameMessages.h"
#include "loading/loadingCommands.h"
#include "loading/loadingState.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "oscquery/oscQuery.h"
#include "paths/pathCommands.h"
#include "paths/pathDrawing.h"
#include "playback.h"
#include "player/dispatch.h"
#include "player/namespaceWords.h"
#include "player/startup.h"
#include "player/transport.h"
#include "recording/offscreenRecording.h"
#include "replySender.h"
#include "scene.h"
#include "spherePlacement.h"
#include "state.h"
#include "tcp/oscTcp.h"
#include "view/sceneView.h"
#include "view/stillLayer.h"
#include "view/viewCommands.h"

VisualizerState visualizer;

void testApp::setup() {
    ofBackground(0, 0, 0);
    // The draw hook clears and repaints every frame itself.
    ofSetBackgroundAuto(false);
    ofSetVerticalSync(false);
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);

    // Both have said why on the error stream.
    const LaunchSettings& launch = session.launch;
    const auto loadFile = [this](const std::string& path, VisualizerState& state, const PlayerState& player) {
        return loadLaunchFile(session.loading, path, state, player);
    };
    if (!applyLaunchSettings(launch, visualizer, session.player, loadFile)) std::exit(1);
    PlayerContext starting = session.context(ofGetSystemTimeMicros());
    const auto betweenFrames = [this](PlayerContext& context) { finishPathLoads(session.paths, context); };
    if (!runStartMessages(launch.startMessages, starting, betweenFrames)) std::exit(1);
    // As after a message: the clock follows the main row.
    followMainRow(session.paths, starting);
    hintAtCrowdedRows();
    if (!startLaunchClock(session.clock)) std::exit(1);
    // The player answers every message of its namespace, so it takes them all.
    receiver.takeWidely(kPlayerPrefix);
    // And the address patterns that reach it (/*/ping): its dispatcher answers those too.
    receiver.takeWidelyWhen([](const std::string& address) { return isPlayerAddress(address); });
    // A recording takes the port only when asked, so that recordings run side by side.
    if (!bindsCommandPort(session.record, launch.portAsked)) return;
    if (!receiver.setup(launch.port, launch.listenAddress)) std::exit(1);
    session.commandPort = &receiver;
    // Only once the port is bound: a peer that waits for this line may send at once.
    std::printf("listening for osc messages on port %d\n", launch.port);
    std::fflush(stdout);
    if (!startOscQuery(session.oscQuery, session.context(ofGetSystemTimeMicros()), launch.port, launch.listenAddress)) {
        std::exit(1);
    }
    if (!startTcp(session.tcp, session.routing, launch.listenAddress)) std::exit(1);
}

// Once, for the file named on the command line: the core's placement of a track far from
// the origin shows no path.
void testApp::hintAtCrowdedRows() const {
    const LaunchSettings& launch = session.launch;
    if (!launch.fileNamed || session.view.settings.placement != PlacementRule::core) return;
    if (!coreCrowdsRows(boxOfRows(visualizer.pointTable), {visualizer.maxX, visualizer.maxY, visualizer.maxZ})) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, crowdedRowsHint(launch.file).c_str());
}

// Empties the receiver's queue every frame, before the frame is drawn (frameMessages.h);
// while a load runs on the workers, frames come no faster than a display shows them.
void testApp::update() {
    OscReplySender replies(sender);
    handleFrameMessages(session, receiver, replies);
    // An outside clock is followed while the window is hidden too, and it may start the
    // scene (the waiting screen draws no playback).
    const bool following = session.player.followsOutsideClock();
    const bool elapsedTimeClock = session.player.clock != ClockMode::frames || following;
    if (!drewSinceUpdate && elapsedTimeClock && (visualizer.animationStarted || following)) advancePlayback();
    drewSinceUpdate = false;
    ofSetFramePacing(session.loading.loads.busy() ? kFramesPerSecondWhileLoading : 0.0);
}

void testApp::advancePlayback() {
    SceneView& view = session.view;
    view.beforePlayback(visualizer);
    PlayerContext beforeStep = session.context(ofGetSystemTimeMicros());
    followMainRow(session.paths, beforeStep);
    if (playerPlaybackStep(visualizer, session.player, ofGetElapsedTimeMillis(), ofGetSystemTimeMicros())) {
        ofResetElapsedTimeCounter();
    }
    PlayerContext afterStep = session.context(ofGetSystemTimeMicros());
    advancePaths(session.paths, afterStep);
    view.notePlayback(visualizer, session.player.direction == Direction::forward);
    // Every track has found the row this frame shows.
    sendShowOutputs(session.showOutputs, visualizer, session.paths, ofGetSystemTimeMicros());
}

void testApp::draw() {
    const int width = ofGetWidth();
    const int height = ofGetHeight();
    SceneView& view = session.view;
    // With named paths' whole trails the background, the floor and those trails are the
    // still layer's; without, the frame is drawn as it always was.
    if (visualizer.animationStarted && hasNamedWholeTrails(session.paths)) {
        drawStillPart(width, height);
    } else {
        stillLayer.forget();
        drawBackground(width, height);
        if (!visualizer.animationStarted) {
            drawWaitingScreen(width);
            return;
        }
        setUpSceneLight(width, height);
        // The fixed camera and the floor where it is, unless the view asks for another.
        view.setUpCamera(visualizer, width, height);
        fillCheckerImage();
        uploadCheckerTexture();
        view.drawFloor();
    }

    advancePlayback();
    drewSinceUpdate = true;
    const CycleColour colour =
        view.sphereColour(visualizer).value_or(cycleColour(ofGetFrameNum(), visualizer.currentRow));
    // Every track by one placement; with no row at currentRow (nothing loaded, an empty
    // load) only the floor shows, and a gap row has no point to show.
    const Placement placement = view.placement(visualizer);
    if (const auto position = spherePosition(visualizer, placement); position && !currentRowIsGap(visualizer)) {
        drawSpheres(*position, view.shadowSphereY(), colour);
    }
    drawNamedPaths(session.paths, visualizer, placement, view.shadowSphereY(), width, height);

    view.drawTrail(visualizer, width, height);
    view.noteFrame();
    if (view.settings.overlay) {
        const PlayerContext context = session.context(ofGetSystemTimeMicros());
        OverlayFacts facts = overlayFacts(context, view.framesPerSecond());
        facts.clockLine = clockOverlayLine(session.clock);
        view.drawOverlay(facts, width, height);
    }
    drawNamedPathLegends(session.paths, visualizer, view.drawColourLegend(visualizer, width, height), width, height);
}

// The background, the floor and the named paths' whole trails, set up in the plain
// frame's order: put back as the still layer kept them while they are drawn from the
// same numbers (leaving GL as drawing them would), else drawn (and kept, once steady).
void testApp::drawStillPart(int width, int height) {
    SceneView& view = session.view;
    stillDrawnFrom.clear();
    noteStateBefore(stillDrawnFrom);
    const std::optional<CameraPose> pose = view.aimCamera(visualizer, width, height);
    view.noteCamera(pose, stillDrawnFrom);
    const Placement placement = view.placement(visualizer);
    noteNamedWholeTrails(session.paths, visualizer, placement, width, height, stillDrawnFrom);
    const bool kept = stillLayer.holds(stillDrawnFrom, width, height);
    if (kept) {
        leaveBackgroundState();
    } else {
        drawBackground(width, height);
    }
    setUpSceneLight(width, height);
    view.applyCamera(pose, width, height);
    fillCheckerImage();
    uploadCheckerTexture();
    if (kept) {
        stillLayer.putBack();
        leaveFloorState();
        return;
    }
    view.drawFloor();
    drawNamedWholeTrails(session.paths, visualizer, placement, width, height);
    stillLayer.keep(stillDrawnFrom, width, height);
}

void testApp::keyPressed(int key) {
    // Ending the program on Escape is the runner's doing; the hook only runs exit().
    if (key == OF_KEY_ESC) {
        exit();
        return;
    }
    PlayerContext context = session.context(ofGetSystemTimeMicros());
    // As after a message: the clock follows a move of the main row at once.
    if (session.registry.keys.handle(key, ofGetKeyPressedShift(), context)) followMainRow(session.paths, context);
}

void testApp::fillCheckerImage() { fillCheckerboard(checkerImage); }
void testApp::uploadCheckerTexture() { uploadFloorTexture(checkerImage); }

void testApp::windowResized(int, int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int x, int y, int) { session.view.mouseDragged(x, y); }
void testApp::mousePressed(int x, int y, int button) { session.view.mousePressed(x, y, button); }
void testApp::mouseReleased(int, int, int button) { session.view.mouseReleased(button); }
