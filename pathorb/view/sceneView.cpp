#include "view/sceneView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "geometry.h"
#include "ofClock.h"
#include "scene.h"
#include "spherePlacement.h"
#include "view/cameraCall.h"
#include "view/overlayDrawing.h"
#include "viewAspect.h"

namespace {

// GLUT reports the wheel as presses of these buttons.
constexpr int kLeftButton = 0;
constexpr int kWheelAwayButton = 3;
constexpr int kWheelTowardsButton = 4;

}  // namespace

void SceneView::beforePlayback(const VisualizerState& state) {
    if (state.currentRow != rowAfterPlayback || state.tableLoads != playedTable) jumped = true;
}

const PathBounds& SceneView::boundsOf(const VisualizerState& state) {
    if (boundsBuiltFor != state.tableLoads) {
        bounds = pathBounds(state);
        boundsBuiltFor = state.tableLoads;
    }
    return bounds;
}

const Framing& SceneView::framingOf(const VisualizerState& state, double aspect) {
    const std::pair<unsigned, double> wanted{state.tableLoads, aspect};
    if (framingBuiltFor != wanted) {
        framing = fitFraming(state, boundsOf(state), aspect);
        framingBuiltFor = wanted;
    }
    return framing;
}

void SceneView::setUpCamera(const VisualizerState& state, int width, int height) {
    const double aspect = viewAspect(width, height);
    std::optional<CameraPose> pose;
    switch (settings.camera) {
        case CameraMode::fixed:
            break;
        case CameraMode::orbit:
            orbit.holdPitchAtLeast(orbitLowestPitch(framingOf(state, aspect), orbit.current().zoomSteps));
            pose = orbitPose(framingOf(state, aspect), orbit.current());
            break;
        case CameraMode::fit:
            pose = fitPose(framingOf(state, aspect));
            break;
        case CameraMode::follow:
            // Nothing to follow without a row: the whole path, then.
            if (const auto sphere = spherePosition(state)) {
                pose = followPose(*sphere);
            } else {
                pose = fitPose(framingOf(state, aspect));
            }
            break;
    }
    if (!pose) {
        setUpSceneCamera(width, height);
        return;
    }
    floor = floorUnderPath(boundsOf(state));
    setUpPoseCamera(*pose, width, height);
}

void SceneView::drawFloor() {
    if (settings.camera == CameraMode::fixed) {
        ::drawFloor();
        return;
    }
    drawFloorPlaced(floor);
}

float SceneView::shadowSphereY() const {
    return settings.camera == CameraMode::fixed ? kShadowSphereY : ::shadowSphereY(floor);
}

void SceneView::notePlayback(const VisualizerState& state, bool forwards) {
    rowAfterPlayback = state.currentRow;
    playedTable = state.tableLoads;
    if (jumped) {
        history.restart(state.currentRow);
        jumped = false;
        return;
    }
    history.advance(state.currentRow, forwards, static_cast<int>(state.pointTable.size()) - 1);
}

void SceneView::addPiece(const VisualizerState& state, int fromRow, int toRow) {
    for (const int row : {fromRow, toRow}) {
        const SpherePosition end = placePoint(state.pointTable[static_cast<std::size_t>(row)], state);
        trailPieces.insert(trailPieces.end(), {end.x, end.y, end.z});
    }
}

// The vertices kept strictly inside a span, and pieces from the span's own first and
// last rows to them: thinning may have kept no vertex near either end, and the path runs
// straight (within the tolerance) from a kept vertex to the next.
std::vector<TrailBuffer::Strip> SceneView::trailStrips(const VisualizerState& state) {
    trailPieces.clear();
    if (settings.trailRows == kTrailWhole) return {{0, trail.vertexCount()}};
    std::vector<TrailBuffer::Strip> strips;
    const int lastRow = static_cast<int>(state.pointTable.size()) - 1;
    for (const RowSpan& span : history.lastRows(settings.trailRows)) {
        const int low = std::max(span.lowRow, 0);
        const int high = std::min(span.highRow, lastRow);
        if (low >= high) continue;
        const auto inside = trail.verticesOfRows(low + 1, high - 1);
        if (inside.count == 0) {
            addPiece(state, low, high);
            continue;
        }
        strips.push_back({inside.first, inside.count});
        addPiece(state, low, trail.rows[static_cast<std::size_t>(inside.first)]);
        addPiece(state, trail.rows[static_cast<std::size_t>(inside.first + inside.count - 1)], high);
    }
    return strips;
}

void SceneView::drawTrail(const VisualizerState& state, int width, int height) {
    if (settings.trailRows == kTrailOff) return;
    if (trailBuiltFor != state.tableLoads) {
        trail = buildPathGeometry(state, std::hypot(width, height));
        trailBuffer.upload(trail.vertices);
        // GL has its own copy; only the rows stay here, to find the vertices of a span.
        std::vector<float>().swap(trail.vertices);
        trailBuiltFor = state.tableLoads;
    }
    const std::vector<TrailBuffer::Strip> strips = trailStrips(state);
    trailBuffer.draw(strips, trailPieces);
}

// The framework's clock, which an off-screen recording simulates: the rate shown is then
// the recording's own, the same on every run.
void SceneView::noteFrame() { frameRate.noteFrame(static_cast<double>(ofGetSystemTimeMicros()) / 1e6); }

void SceneView::drawOverlay(const OverlayFacts& facts, int width, int height) {
    if (settings.overlay) drawOverlayLines(overlayLines(facts), width, height);
}

void SceneView::mousePressed(int x, int y, int button) {
    // The pointer steers the orbit camera alone.
    if (settings.camera != CameraMode::orbit) return;
    if (button == kWheelAwayButton) orbit.wheel(1);
    if (button == kWheelTowardsButton) orbit.wheel(-1);
    if (button != kLeftButton) return;
    dragging = true;
    dragX = x;
    dragY = y;
}

void SceneView::mouseDragged(int x, int y) {
    if (!dragging || settings.camera != CameraMode::orbit) return;
    orbit.drag(x - dragX, y - dragY);
    dragX = x;
    dragY = y;
}

void SceneView::mouseReleased(int button) {
    if (button == kLeftButton) dragging = false;
}
