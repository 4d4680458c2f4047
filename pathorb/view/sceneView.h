#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "playback.h"
#include "state.h"
#include "view/cameraRig.h"
#include "view/colourBy.h"
#include "view/floorPlacement.h"
#include "view/overlayText.h"
#include "view/pathGeometry.h"
#include "view/pathScale.h"
#include "view/scenePlacement.h"
#include "view/trailBuffer.h"
#include "view/trailHistory.h"
#include "view/viewSettings.h"

// The view beside the core's scene: the path's trail, the overlay and the cameras. The
// draw hook calls it at the scene's steps; with the settings at their defaults every
// step is the core's own (the fixed camera, the floor where it is) and the view makes
// no GL call of its own, so the picture is the core's, call for call.
//
// What it builds from the table (the bounding box, the fit camera's framing, the trail's
// vertices and their buffer) is built on the first frame that needs it after a load (or,
// for the framing, a change of the window's aspect) and kept until the next. Rows
// appended to the table since (no load) only extend it, by the rows added: the box and
// the trail grow, a maximum raised by them rescales what was built (pathScale.h), and the
// fit framing becomes that of the box (cameraRig.h: fitFramingOfBox), so that no frame's
// work grows with the table.
class SceneView {
public:
    ViewSettings settings;
    // The table's times, one a row or none (the loader keeps them), for colour by value.
    std::function<const std::vector<double>&()> tableTimes;
    // What else the scene draws with its placement (named paths): the box of its rows as
    // placed, which the framing cameras and the floor take in beside the path's; and the
    // sphere the follow camera tracks in place of the path's while another is chosen.
    // Unset or nothing: the path's alone.
    std::function<std::optional<PathBounds>(const Placement&)> otherBounds;
    std::function<std::optional<SpherePosition>(const Placement&)> followedSphere;
    // What the scene's placement is made from beside the table: the axis maxima the core's
    // placement divides by (unset: the table's), and the box of the other tracks' rows,
    // which the fit placement frames with the table's (unset: none).
    std::function<std::array<double, 3>()> sceneMaxima;
    std::function<DataBox()> otherBox;

    // The placement every track's rows are drawn with this frame (scenePlacement.h).
    Placement placement(const VisualizerState& state);

    // Just before the frame's playback step: a row that something else has moved since
    // the last step (a Goto, a seek, a key, a new table) is a jump, not playback; but a
    // row moved on as rows were appended (live follow) is the stream playing on.
    void beforePlayback(const VisualizerState& state);

    // In place of the scene's camera call and floor; the other cameras place the floor
    // (and the shadow sphere on it) under the path. setUpCamera is aimCamera (the pose,
    // none for the fixed camera, and the floor under it) then applyCamera (its GL calls).
    void setUpCamera(const VisualizerState& state, int width, int height);
    std::optional<CameraPose> aimCamera(const VisualizerState& state, int width, int height);
    void applyCamera(const std::optional<CameraPose>& pose, int width, int height);
    void drawFloor();
    // The pose aimed and the floor under it, as numbers for a still layer (stillLayer.h).
    void noteCamera(const std::optional<CameraPose>& pose, std::vector<double>& drawnFrom) const;
    // Where the spheres step draws the shadow sphere this frame.
    float shadowSphereY() const;

    // After the frame's playback step: the sphere's rows so far.
    void notePlayback(const VisualizerState& state, bool forwards);

    // After the spheres: the trail, then the overlay with facts.
    void drawTrail(const VisualizerState& state, int width, int height);
    void drawOverlay(const OverlayFacts& facts, int width, int height);
    // Colour by value: the range the colours span now (the fixed one, or the table's
    // values'), nothing while colouring is off or there are no rows; the sphere's colour
    // at the current row; and the legend of the colours, drawn last.
    std::optional<std::pair<double, double>> colourRange(const VisualizerState& state);
    std::optional<CycleColour> sphereColour(const VisualizerState& state);
    // Gives where the legend ends down from the window's top (0 without one), for others
    // to stack below it.
    float drawColourLegend(const VisualizerState& state, int width, int height);
    // Once a drawn frame, for the frame rate the overlay shows.
    void noteFrame();
    double framesPerSecond() const { return frameRate.framesPerSecond(); }

    // The window's pointer: a left-button drag turns the orbit camera, the wheel (GLUT's
    // buttons 3 and 4) zooms it.
    void mousePressed(int x, int y, int button);
    void mouseDragged(int x, int y);
    void mouseReleased(int button);
    void resetOrbit() { orbit.reset(); }

private:
    // Rows dropped from the table's front (a row cap) since the last frame: what was built
    // for them goes, the rest is kept. The frame's first step that looks at rows calls it.
    void followDroppedRows(const VisualizerState& state);
    const PathBounds& boundsOf(const VisualizerState& state, const Placement& placement);
    const Framing& framingOf(const VisualizerState& state, const Placement& placement, double aspect);
    // The path's bounds and framing, grown by the other bounds when there are some.
    PathBounds sceneBounds(const VisualizerState& state, const Placement& placement);
    Framing sceneFraming(const VisualizerState& state, const Placement& placement, double aspect);
    // The strips of the trail's vertices for what the settings ask, and in trailPieces
    // the pieces from a span's first and last rows to the vertices kept next to them.
    std::vector<TrailBuffer::Strip> trailStrips(const VisualizerState& state);
    std::vector<TrailBuffer::Strip> unbrokenStrips(PathGeometry::Span span) const;
    void addPiece(const VisualizerState& state, int fromRow, int toRow);
    const std::vector<double>& times() const;
    // The colour map coordinates of the trail's vertices (from the buffer's first,
    // dropped ones too) and of its pieces' ends, for the range given.
    void colourTrail(std::pair<double, double> range);
    void buildTrail(const VisualizerState& state, const Placement& placement, int width, int height);

    unsigned long long rowsDroppedSeen = 0;
    int rowAfterPlayback = 0;
    std::size_t rowsAfterPlayback = 0;
    unsigned playedTable = 0;
    bool jumped = true;

    TableBox tableBox;
    std::optional<unsigned> boundsBuiltFor;
    PathBounds bounds;  // placed with boundsPlacement, of boundsRows rows
    Placement boundsPlacement;
    PlacementRule boundsRule = PlacementRule::core;
    std::size_t boundsRows = 0;
    PathBounds shownBounds;  // as the scene places the rows now
    // The fit camera's framing visits every row: kept for the load, aspect and placement
    // rule it is for, and for the rows and placement it framed.
    struct FramingKey {
        unsigned tableLoads;
        double aspect;
        PlacementRule rule;
        UpAxis up;
        bool operator==(const FramingKey& other) const {
            return tableLoads == other.tableLoads && aspect == other.aspect && rule == other.rule && up == other.up;
        }
        bool operator!=(const FramingKey& other) const { return !(*this == other); }
    };
    std::optional<FramingKey> framingBuiltFor;
    std::size_t framingRows = 0;
    Placement framingPlacement;
    Framing framing{};
    std::optional<unsigned> trailBuiltFor;
    // The rows of the trail's vertices (placed with trailPlacement, trailRows rows seen); the
    // vertices themselves live in the buffer.
    PathGeometry trail;
    Placement trailPlacement;
    // Placed anew, not rescaled, under another rule: the core's placement of rows far from
    // the origin keeps too few of their digits in floats for the fit's scale.
    PlacementRule trailRule = PlacementRule::core;
    std::size_t trailRows = 0;
    double trailPixelsAcross = 0.0;
    TrailBuffer trailBuffer;
    std::vector<float> trailPieces;
    std::vector<int> trailPieceRows;  // of each end of the pieces, for their colours
    RowValues rowValues;
    std::vector<float> vertexCoordinates;
    std::vector<float> pieceCoordinates;
    TrailHistory history;

    OrbitControl orbit;
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
    FloorPlacement floor = floorUnderPath(PathBounds{});

    FrameRateMeter frameRate;
};
