/*
 * Turns the table and the view's settings into a camera pose, a floor, a trail and colours, and
 * passes pointer input to the orbit camera. The bounding box and the trail stay in the placement
 * they were built with; each use works out a Rescale to the present placement and rebuilds only
 * when that can't serve. beforePlayback and notePlayback must enclose the playback step, as
 * together they tell a jump from rows played. aimCamera comes before the floor, the shadow and
 * noteCamera, which read the floor it sets. Row numbers kept here are shifted when the table loses
 * its first rows, which must happen before they are used.
 */
#include "view/sceneView.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>

#include "geometry.h"
#include "ofClock.h"
#include "scene.h"
#include "spherePlacement.h"
#include "view/cameraCall.h"
#include "view/overlayDrawing.h"
#include "view/viridis.h"
#include "viewAspect.h"

namespace {

// GLUT reports the wheel as presses of these buttons.
constexpr int kLeftButton = 0;
constexpr int kWheelAwayButton = 3;
constexpr int kWheelTowardsButton = 4;

}  // namespace

void SceneView::followDroppedRows(const VisualizerState& state) {
    if (state.rowsDropped == rowsDroppedSeen) return;
    // Row numbers are ints, so the count is capped before the cast.
    const auto dropped = static_cast<int>(std::min<unsigned long long>(state.rowsDropped - rowsDroppedSeen, INT_MAX));
    rowsDroppedSeen = state.rowsDropped;
    // Stops at 0, where the unsigned subtraction would wrap: with 30 rows dropped, 100 becomes 70
    // and 20 becomes 0.
    const auto shifted = [dropped](std::size_t rows) {
        return rows - std::min(rows, static_cast<std::size_t>(dropped));
    };
    rowAfterPlayback = std::max(rowAfterPlayback - dropped, 0);
    rowsAfterPlayback = shifted(rowsAfterPlayback);
    history.dropFirstRows(dropped);
    // A trail of an earlier load is left alone, since drawTrail will build it again anyway.
    if (trailBuiltFor == state.tableLoads) {
        // The vertices live in the buffer and their row numbers in trail, so both must lose the
        // same number from the front.
        trailBuffer.dropFirst(trail.dropFirstRows(dropped));
        trailRows = shifted(trailRows);
    }
    // The box of the rows kept is built again when a camera needs it; the framing
    // follows the box.
    boundsBuiltFor.reset();
    // No table has this size, so framingOf fits the box again even if as many rows were appended
    // as were dropped.
    framingRows = SIZE_MAX;
}

void SceneView::beforePlayback(const VisualizerState& state) {
    // Comes first, so that the remembered row and the current one are compared in the same
    // numbering.
    followDroppedRows(state);
    // Live follow moves the row on as rows arrive: the stream played on, no jump.
    const bool followedNewRows = state.pointTable.size() > rowsAfterPlayback && state.currentRow > rowAfterPlayback;
    // With row 10 of 100 remembered, finding row 25 is a jump if there are still 100 rows, but not
    // if there are 120. The flag stays set until notePlayback has restarted the history.
    if ((state.currentRow != rowAfterPlayback && !followedNewRows) || state.tableLoads != playedTable) jumped = true;
}

Placement SceneView::placement(const VisualizerState& state) {
    PlacementInputs inputs{settings.placement, settings.up, {state.maxX, state.maxY, state.maxZ}, {}};
    if (sceneMaxima) inputs.maxima = sceneMaxima();
    // The box is the fit placement's alone: the core's never walks the rows for it.
    if (settings.placement == PlacementRule::fit) {
        // The table's box is grown by the other one, so that a single scale and centre serve
        // everything drawn.
        inputs.box = tableBox.of(state);
        if (otherBox) inputs.box.grow(otherBox());
    }
    return scenePlacement(inputs);
}

const PathBounds& SceneView::boundsOf(const VisualizerState& state, const Placement& placement) {
    std::optional<Rescale> rescale = rescaleBetween(boundsPlacement, placement);
    // A changed rule builds the box again even where a rescale exists. A table shorter than the
    // rows counted can't be the same one grown.
    if (boundsBuiltFor != state.tableLoads || !rescale || state.pointTable.size() < boundsRows ||
        boundsRule != settings.placement) {
        bounds = pathBounds(state, placement);
        boundsPlacement = placement;
        boundsRule = settings.placement;
        boundsRows = state.pointTable.size();
        boundsBuiltFor = state.tableLoads;
        // The box was just placed with the wanted placement, so the rescale worked out above no
        // longer applies.
        rescale = Rescale{};
    }
    // Appended rows are placed as the box's older rows were, not with the present placement, so
    // that one rescale fits them all. Right after a build there are none left to add.
    for (; boundsRows < state.pointTable.size(); ++boundsRows) {
        if (isGapRow(state.pointTable[boundsRows])) continue;
        const SpherePosition point = place(state.pointTable[boundsRows], boundsPlacement);
        bounds.grow({point.x, point.y, point.z});
    }
    // The rescaled box goes into a member of its own: bounds stays in its built placement, and
    // roundings don't add up over frames. The reference returned shows the new values after the
    // next call.
    shownBounds = rescale->identity() ? bounds : rescaled(bounds, *rescale);
    return shownBounds;
}

const Framing& SceneView::framingOf(const VisualizerState& state, const Placement& placement, double aspect) {
    // The row count and the placement are left out of the key on purpose: a change in those takes
    // the branch below, which needs only the box and not the rows.
    const FramingKey wanted{state.tableLoads, aspect, settings.placement, settings.up};
    if (framingBuiltFor != wanted) {
        framing = fitFraming(state, placement, boundsOf(state, placement), aspect);
        framingBuiltFor = wanted;
        framingRows = state.pointTable.size();
        framingPlacement = placement;
    } else if (framingRows != state.pointTable.size() || framingPlacement != placement) {
        framing = fitFramingOfBox(boundsOf(state, placement), aspect);
        framingRows = state.pointTable.size();
        framingPlacement = placement;
    }
    return framing;
}

PathBounds SceneView::sceneBounds(const VisualizerState& state, const Placement& placement) {
    PathBounds all = boundsOf(state, placement);
    if (const auto others = otherBounds ? otherBounds(placement) : std::nullopt; others && !others->empty) {
        if (all.empty) return *others;
        // Two opposite corners take in the whole of the other box.
        all.grow(others->lowest);
        all.grow(others->highest);
    }
    return all;
}

// The framing of the path's rows is built once; with other things drawn, that of the box
// of everything, which costs the same each frame.
Framing SceneView::sceneFraming(const VisualizerState& state, const Placement& placement, double aspect) {
    const auto others = otherBounds ? otherBounds(placement) : std::nullopt;
    if (!others || others->empty) return framingOf(state, placement, aspect);
    return fitFramingOfBox(sceneBounds(state, placement), aspect);
}

std::optional<CameraPose> SceneView::aimCamera(const VisualizerState& state, int width, int height) {
    followDroppedRows(state);
    const double aspect = viewAspect(width, height);
    std::optional<CameraPose> pose;
    // No pose stands for the core's own camera, and the methods that are handed one treat it so.
    // The floor keeps its last value, which the fixed camera doesn't read.
    if (settings.camera == CameraMode::fixed) return pose;
    const Placement placed = placement(state);
    switch (settings.camera) {
        case CameraMode::fixed:
            break;
        case CameraMode::orbit: {
            const Framing framed = sceneFraming(state, placed, aspect);
            // The limit depends on the framing and the zoom, so it is applied before the pose is
            // made from the orbit's current angles.
            orbit.holdPitchAtLeast(orbitLowestPitch(framed, orbit.current().zoomSteps));
            pose = orbitPose(framed, orbit.current());
            break;
        }
        case CameraMode::fit:
            pose = fitPose(sceneFraming(state, placed, aspect));
            break;
        case CameraMode::follow: {
            // Nothing to follow without a row: everything, then.
            std::optional<SpherePosition> sphere = followedSphere ? followedSphere(placed) : std::nullopt;
            // The sphere from the callback goes first, then that of the state's own row; without
            // either, the whole scene is framed.
            if (!sphere) sphere = spherePosition(state, placed);
            pose = sphere ? followPose(*sphere) : fitPose(sceneFraming(state, placed, aspect));
            break;
        }
    }
    // Takes in everything drawn, not just the followed sphere.
    if (pose) floor = floorUnderPath(sceneBounds(state, placed));
    return pose;
}

void SceneView::applyCamera(const std::optional<CameraPose>& pose, int width, int height) {
    if (!pose) {
        setUpSceneCamera(width, height);
        return;
    }
    setUpPoseCamera(*pose, width, height);
}

void SceneView::setUpCamera(const VisualizerState& state, int width, int height) {
    applyCamera(aimCamera(state, width, height), width, height);
}

void SceneView::drawFloor() {
    // The leading :: below picks the free function; without it the method would call itself.
    if (settings.camera == CameraMode::fixed) {
        ::drawFloor();
        return;
    }
    drawFloorPlaced(floor);
}

// Appends to the list without clearing it: a single 0 for the fixed camera, or a 1 followed by the
// twelve numbers of the pose and its floor. The floor must be the one aimCamera set along with
// this pose.
void SceneView::noteCamera(const std::optional<CameraPose>& pose, std::vector<double>& drawnFrom) const {
    if (!pose) {
        drawnFrom.push_back(0.0);
        return;
    }
    drawnFrom.insert(drawnFrom.end(),
                     {1.0, pose->eye[0], pose->eye[1], pose->eye[2], pose->target[0], pose->target[1], pose->target[2],
                      pose->nearPlane, pose->farPlane, floor.y, floor.centreX, floor.centreZ, floor.halfSize});
}

float SceneView::shadowSphereY() const {
    return settings.camera == CameraMode::fixed ? kShadowSphereY : ::shadowSphereY(floor);
}

// Stores the row, load and table size that the next beforePlayback compares with.
void SceneView::notePlayback(const VisualizerState& state, bool forwards) {
    rowAfterPlayback = state.currentRow;
    playedTable = state.tableLoads;
    rowsAfterPlayback = state.pointTable.size();
    // After a jump the history starts again at the row reached, so that the trail doesn't cover
    // rows that were skipped.
    if (jumped) {
        history.restart(state.currentRow);
        jumped = false;
        return;
    }
    history.advance(state.currentRow, forwards, static_cast<int>(state.pointTable.size()) - 1);
}

// Adds one separate line as two ends. trailPieceRows gets a row for each end in the same order,
// from which colourTrail makes one coordinate per end.
void SceneView::addPiece(const VisualizerState& state, int fromRow, int toRow) {
    // No line runs to or from a gap (and none lies between: every gap is a vertex).
    for (const int row : {fromRow, toRow}) {
        // Leaves before anything is stored, so the pieces stay in pairs.
        if (isGapRow(state.pointTable[static_cast<std::size_t>(row)])) return;
    }
    for (const int row : {fromRow, toRow}) {
        trailPieceRows.push_back(row);
        // Placed as the buffer's vertices are, because draw gets one rescale for both.
        const SpherePosition end = place(state.pointTable[static_cast<std::size_t>(row)], trailPlacement);
        trailPieces.insert(trailPieces.end(), {end.x, end.y, end.z});
    }
}

// The strips of the trail's vertices of span, broken at gaps.
std::vector<TrailBuffer::Strip> SceneView::unbrokenStrips(PathGeometry::Span span) const {
    std::vector<TrailBuffer::Strip> strips;
    for (const PathGeometry::Span& run : trail.unbrokenRuns(span)) strips.push_back({run.first, run.count});
    return strips;
}

// The vertices kept strictly inside a span, and pieces from the span's own first and
// last rows to them: thinning may have kept no vertex near either end, and the path runs
// straight (within the tolerance) from a kept vertex to the next.
std::vector<TrailBuffer::Strip> SceneView::trailStrips(const VisualizerState& state) {
    trailPieces.clear();
    trailPieceRows.clear();
    const int lastRow = static_cast<int>(state.pointTable.size()) - 1;
    if (settings.trailRows == kTrailWhole) {
        // Rows appended since the last vertex, and rows kept before the first (a row cap
        // dropped the vertex before it).
        if (!trail.rows.empty() && trail.rows.back() < lastRow) addPiece(state, trail.rows.back(), lastRow);
        if (!trail.rows.empty() && trail.rows.front() > 0) addPiece(state, 0, trail.rows.front());
        // Without a vertex to start from, one straight piece joins the first and last rows.
        if (trail.rows.empty() && lastRow > 0) addPiece(state, 0, lastRow);
        return unbrokenStrips({0, trail.vertexCount()});
    }
    std::vector<TrailBuffer::Strip> strips;
    for (const RowSpan& span : history.lastRows(settings.trailRows)) {
        // The history's spans are cut to the rows the table has now; one left with a single row
        // has no line to draw.
        const int low = std::max(span.lowRow, 0);
        const int high = std::min(span.highRow, lastRow);
        if (low >= high) continue;
        const auto inside = trail.verticesOfRows(low + 1, high - 1);
        if (inside.count == 0) {
            addPiece(state, low, high);
            continue;
        }
        // For a span of rows 10 to 90 and vertices at rows 0, 40, 70 and 120, the strip runs from
        // 40 to 70, and the two pieces cover 10 to 40 and 70 to 90.
        for (const TrailBuffer::Strip& strip : unbrokenStrips(inside)) strips.push_back(strip);
        addPiece(state, low, trail.rows[static_cast<std::size_t>(inside.first)]);
        addPiece(state, trail.rows[static_cast<std::size_t>(inside.first + inside.count - 1)], high);
    }
    return strips;
}

void SceneView::buildTrail(const VisualizerState& state, const Placement& placement, int width, int height) {
    // The window's diagonal, about 2203 pixels for 1920 x 1080, is the longest the path can appear
    // when it fills the window. It is kept so that appended rows are thinned alike; a resize alone
    // doesn't build the trail again.
    trailPixelsAcross = std::hypot(width, height);
    trail = buildPathGeometry(state, placement, trailPixelsAcross);
    // Must come before the swap below empties the vertices. Swapping with a new vector also gives
    // the memory back, which clear() would not.
    trailBuffer.upload(trail.vertices);
    // GL has its own copy; only the rows stay here, to find the vertices of a span.
    std::vector<float>().swap(trail.vertices);
    trailBuiltFor = state.tableLoads;
    trailPlacement = placement;
    trailRule = settings.placement;
    trailRows = state.pointTable.size();
}

void SceneView::drawTrail(const VisualizerState& state, int width, int height) {
    if (settings.trailRows == kTrailOff) return;
    const Placement placed = placement(state);
    std::optional<Rescale> rescale = rescaleBetween(trailPlacement, placed);
    // Building places and thins the whole table, so it is kept for a new load, a shorter table, a
    // changed rule or a placement no rescale reaches.
    if (trailBuiltFor != state.tableLoads || !rescale || state.pointTable.size() < trailRows ||
        trailRule != settings.placement) {
        buildTrail(state, placed, width, height);
        rescale = Rescale{};
    } else if (state.pointTable.size() > trailRows) {
        // New vertices use the trail's placement, not the present one, to match those already in
        // the buffer. trailRows is the first row to add, so it moves on only afterwards.
        trailBuffer.extend(extendPathGeometry(trail, state, trailRows, trailPlacement, trailPixelsAcross));
        trailRows = state.pointTable.size();
    }
    // Goes before colourTrail, which needs the piece rows collected here.
    const std::vector<TrailBuffer::Strip> strips = trailStrips(state);
    const std::optional<std::pair<double, double>> range = colourRange(state);
    if (range) colourTrail(*range);
    trailBuffer.draw(strips, trailPieces, rescale->identity() ? nullptr : &*rescale,
                     range ? &vertexCoordinates : nullptr, range ? &pieceCoordinates : nullptr);
}

const std::vector<double>& SceneView::times() const {
    // Static, so that the reference returned outlives the call.
    static const std::vector<double> none;
    return tableTimes ? tableTimes() : none;
}

std::optional<std::pair<double, double>> SceneView::colourRange(const VisualizerState& state) {
    const ColourBy& colourBy = settings.colourBy;
    if (colourBy.source == ColourSource::off || state.pointTable.empty()) return std::nullopt;
    // Needed even when the range is given by the user, as the colours are read from these values.
    // Whoever reads rowValues must therefore call colourRange first in the same frame.
    rowValues.follow(state, times(), colourBy.source);
    return colourBy.range ? *colourBy.range : rowValues.span();
}

std::optional<CycleColour> SceneView::sphereColour(const VisualizerState& state) {
    const std::optional<std::pair<double, double>> range = colourRange(state);
    // The range can exist while the current row is outside the table, so the index is checked
    // before it is used.
    if (!range || state.currentRow < 0 || static_cast<std::size_t>(state.currentRow) >= state.pointTable.size()) {
        return std::nullopt;
    }
    const ViridisColour colour =
        viridisColour(colourFraction(rowValues.at(static_cast<std::size_t>(state.currentRow)), *range));
    return CycleColour{colour[0], colour[1], colour[2]};
}

void SceneView::colourTrail(std::pair<double, double> range) {
    const auto coordinateOf = [&](int row) {
        return colourMapCoordinate(rowValues.at(static_cast<std::size_t>(row)), range);
    };
    // Coordinates go by the vertex's index in the buffer, which still counts dropped vertices.
    // With 3 dropped and 5 kept, three zeros fill the front and the kept ones start at index 3.
    vertexCoordinates.assign(static_cast<std::size_t>(trailBuffer.firstKeptVertex()), 0.0f);
    for (const int row : trail.rows) vertexCoordinates.push_back(coordinateOf(row));
    pieceCoordinates.clear();
    for (const int row : trailPieceRows) pieceCoordinates.push_back(coordinateOf(row));
}

// Gives 0 when no scale is drawn.
float SceneView::drawColourLegend(const VisualizerState& state, int width, int height) {
    const std::optional<std::pair<double, double>> range = colourRange(state);
    return range ? drawColourScale(colourSourceName(settings.colourBy.source), *range, width, height) : 0.0f;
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
    // Wheel presses end here, so they zoom without starting a drag.
    if (button != kLeftButton) return;
    dragging = true;
    dragX = x;
    dragY = y;
}

void SceneView::mouseDragged(int x, int y) {
    // The camera can be changed with the button still down, so the mode is checked again here.
    if (!dragging || settings.camera != CameraMode::orbit) return;
    orbit.drag(x - dragX, y - dragY);
    // Each move is measured from the one before: a press at 100 followed by moves to 110 and 125
    // drags by 10 and then 15.
    dragX = x;
    dragY = y;
}

void SceneView::mouseReleased(int button) {
    // Doesn't ask for the camera mode, so a drag also ends if the camera was changed during it.
    if (button == kLeftButton) dragging = false;
}
