// The view's rules without a window: the trail's runs of played rows, the thinned path,
// the cameras' framing, the key cycles and the overlay's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry.h"
#include "pointTable.h"
#include "view/cameraRig.h"
#include "view/floorPlacement.h"
#include "view/overlayText.h"
#include "view/pathGeometry.h"
#include "view/trailHistory.h"
#include "view/viewSettings.h"

namespace {

// Turns the history's spans into pairs that can be compared, oldest run first. Within a pair the
// lower row comes first whichever way the run was played, so the direction of play is not visible
// in the result.
std::vector<std::pair<int, int>> spans(const TrailHistory& history, int rows) {
    std::vector<std::pair<int, int>> result;
    for (const RowSpan& span : history.lastRows(rows)) result.emplace_back(span.lowRow, span.highRow);
    return result;
}

using Spans = std::vector<std::pair<int, int>>;

TEST(TrailHistory, ForwardPlayKeepsOneRunTrimmedToTheLength) {
    TrailHistory history;
    history.restart(3);
    // Row 99 is the last of a table of 100 rows. The history needs it to know where a wrap leaves
    // one end and enters at the other.
    for (int row = 4; row <= 20; ++row) history.advance(row, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{3, 20}}));
    // Trimming takes from the old end: five rows ending at 20 are 16 to 20. The run has 18 rows,
    // so a limit of 200 leaves it whole.
    EXPECT_EQ(spans(history, 5), (Spans{{16, 20}}));
    EXPECT_EQ(spans(history, 1), (Spans{{20, 20}}));
}

TEST(TrailHistory, WrapSplitsTheRunAtTheTablesEnds) {
    TrailHistory history;
    history.restart(97);
    for (int row : {98, 99, 0, 1, 2}) history.advance(row, true, 99);
    // Never a segment from row 99 to row 0.
    EXPECT_EQ(spans(history, 200), (Spans{{97, 99}, {0, 2}}));
    // The newest four rows are 2, 1, 0 and 99, so one row of the older run is left. With a limit
    // of three that run disappears altogether instead of staying as an empty span.
    EXPECT_EQ(spans(history, 4), (Spans{{99, 99}, {0, 2}}));
    EXPECT_EQ(spans(history, 3), (Spans{{0, 2}}));
}

TEST(TrailHistory, AStepOfManyRowsPastTheEndReachesBothEnds) {
    TrailHistory history;
    history.restart(90);
    // Going forward to a lower row means that the step wrapped. Rows 91 to 99 and 0 to 4 count as
    // played although no call named them.
    history.advance(5, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{90, 99}, {0, 5}}));
}

TEST(TrailHistory, AJumpForgetsWhatCameBefore) {
    TrailHistory history;
    history.restart(10);
    for (int row = 11; row <= 30; ++row) history.advance(row, true, 99);
    // Restarting drops rows 10 to 30; advancing to 60 instead would have joined them to the trail.
    history.restart(60);
    history.advance(61, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{60, 61}}));
}

TEST(TrailHistory, BackwardsPlayAndTurnsMakeRunsOfTheirOwn) {
    TrailHistory history;
    history.restart(5);
    // With false as the direction, a falling row number carries on the same run instead of
    // counting as a wrap.
    for (int row : {4, 3}) history.advance(row, false, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{3, 5}}));
    // The old end of a backward run is its highest row, so trimming to two rows removes 5 and
    // keeps 3 and 4.
    EXPECT_EQ(spans(history, 2), (Spans{{3, 4}}));
    // Backwards past row 0 wraps to the last row.
    for (int row : {2, 1, 0, 99, 98}) history.advance(row, false, 99);
    // Rows 2, 1 and 0 extend the first run down from 5; 99 and 98 start the second.
    EXPECT_EQ(spans(history, 200), (Spans{{0, 5}, {98, 99}}));
    // A turn (ping-pong at an end): the way back is its own run.
    history.advance(99, true, 99);
    // The run after the turn starts at the turning row, 98, and reaches 99. That uses two of the
    // three rows, and the third is the newest row of the backward run, 98 again.
    EXPECT_EQ(spans(history, 3), (Spans{{98, 98}, {98, 99}}));
}

// Builds a table with row numbers from 1 and with the maxima of the points given. The first point
// sets the maxima outright: starting from 0 would give a table of negative values a maximum that
// none of its points has.
VisualizerState tableOf(const std::vector<std::array<double, 3>>& points) {
    VisualizerState state;
    for (const auto& p : points) {
        state.pointTable.push_back({static_cast<double>(state.pointTable.size() + 1), p[0], p[1], p[2]});
        state.maxX = state.pointTable.size() == 1 ? p[0] : std::max(state.maxX, p[0]);
        state.maxY = state.pointTable.size() == 1 ? p[1] : std::max(state.maxY, p[1]);
        state.maxZ = state.pointTable.size() == 1 ? p[2] : std::max(state.maxZ, p[2]);
    }
    state.rowCount = static_cast<int>(points.size()) + 1;
    return state;
}

TEST(PathGeometry, BoundsAreThePlacedPointsExtremes) {
    const VisualizerState state = tableOf({{-10, 1, 2}, {5, -4, 4}, {10, 2, -8}});
    const PathBounds bounds = pathBounds(state);
    ASSERT_FALSE(bounds.empty);
    // x = ratio * 4 - 2, y = ratio * 2, z = ratio * 6 with the axis maxima 10, 2, 4.
    EXPECT_FLOAT_EQ(bounds.lowest[0], -6.0f);
    EXPECT_FLOAT_EQ(bounds.highest[0], 2.0f);
    EXPECT_FLOAT_EQ(bounds.lowest[1], -4.0f);
    EXPECT_FLOAT_EQ(bounds.highest[1], 2.0f);
    EXPECT_FLOAT_EQ(bounds.lowest[2], -12.0f);
    EXPECT_FLOAT_EQ(bounds.highest[2], 6.0f);
    EXPECT_TRUE(pathBounds(VisualizerState{}).empty);
}

TEST(PathGeometry, AStraightLineKeepsBothEndsAndFewRowsBetween) {
    std::vector<std::array<double, 3>> points;
    const int rows = 100000;
    // Equal coordinates put all rows on one straight line in space, where only the limit on chord
    // length forces rows between the ends to be kept.
    for (int row = 0; row < rows; ++row) points.push_back({1.0 + row, 1.0 + row, 1.0 + row});
    const VisualizerState state = tableOf(points);
    const double pixelsAcross = 1000.0;
    const PathGeometry geometry = buildPathGeometry(state, pixelsAcross);
    // At most a few a pixel at first, then one every kLongestChordRows of those.
    EXPECT_LE(geometry.vertexCount(), pixelsAcross * kTrailVerticesPerPixel / kLongestChordRows + 3);
    EXPECT_EQ(geometry.rows.front(), 0);
    EXPECT_EQ(geometry.rows.back(), rows - 1);
    EXPECT_EQ(geometry.vertices.size(), 3u * geometry.rows.size());
    // Every vertex is its row's own position.
    for (int vertex = 0; vertex < geometry.vertexCount(); ++vertex) {
        // Each vertex is placed again from its table row, so a vertex averaged from several rows
        // would fail.
        const SpherePosition p = placePoint(state.pointTable[static_cast<std::size_t>(geometry.rows[vertex])], state);
        EXPECT_FLOAT_EQ(geometry.vertices[3 * vertex], p.x);
        EXPECT_FLOAT_EQ(geometry.vertices[3 * vertex + 2], p.z);
    }
}

// Projects p onto the line through a and b and holds the result between the ends, as a point
// beyond an end is nearest to that end. With a = (0, 0, 0), b = (2, 0, 0) and p = (5, 4, 0), along
// is 10 and length, which is the squared length, is 4; the share 2.5 is held at 1 and the distance
// is that from (5, 4, 0) to (2, 0, 0), which is 5. If a and b coincide the share is 0, which
// avoids dividing by zero.
double distanceToSegment(const SpherePosition& p, const float* a, const float* b) {
    double along = 0, length = 0;
    const double point[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
        along += (point[axis] - a[axis]) * (b[axis] - a[axis]);
        length += (b[axis] - a[axis]) * (b[axis] - a[axis]);
    }
    const double share = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = point[axis] - (a[axis] + share * (b[axis] - a[axis]));
        sum += d * d;
    }
    return std::sqrt(sum);
}

TEST(PathGeometry, EveryRowLiesWithinAPixelOfTheLineDrawnAndBendsKeepVertices) {
    // A helix: bends everywhere, with noise below the tolerance and spikes far above it.
    std::vector<std::array<double, 3>> points;
    for (int row = 0; row < 40000; ++row) {
        const double angle = row * 0.002;
        // Every seventh row is off by 0.005 and every 5000th by 2; on rows such as 35000 the two
        // add up.
        const double wobble = (row % 7 == 0 ? 0.005 : 0.0) + (row % 5000 == 0 ? 2.0 : 0.0);
        points.push_back({10 + std::cos(angle) + wobble, 10 + std::sin(angle), 1 + row * 0.0001});
    }
    const VisualizerState state = tableOf(points);
    const double pixelsAcross = 500.0;
    const PathGeometry geometry = buildPathGeometry(state, pixelsAcross);
    // The tolerance in world units: the diagonal of the path divided by the number of vertices
    // that fit across the window.
    const double tolerance = geometry.bounds.diagonal() / (pixelsAcross * kTrailVerticesPerPixel);
    // Kept rows ascend, so this index only moves forward as the rows go by. It stops at the last
    // segment, where segment + 1 is still a valid vertex for the distance below.
    std::size_t segment = 0;
    for (std::size_t row = 0; row < points.size(); ++row) {
        while (segment + 2 < geometry.rows.size() && geometry.rows[segment + 1] <= static_cast<int>(row)) ++segment;
        const SpherePosition p = placePoint(state.pointTable[row], state);
        const double distance =
            distanceToSegment(p, &geometry.vertices[3 * segment], &geometry.vertices[3 * (segment + 1)]);
        // The factor 1.0001 leaves room for rounding, as positions are stored as floats.
        ASSERT_LE(distance, 2 * tolerance * 1.0001) << "row " << row;
    }
    // The spikes every 5000 rows are kept.
    for (int spike = 5000; spike < 40000; spike += 5000) {
        // The search needs rows in ascending order. It looks for the exact spike row, since
        // keeping a neighbour would cut off the tip.
        EXPECT_TRUE(std::binary_search(geometry.rows.begin(), geometry.rows.end(), spike)) << spike;
    }
    // A limit on the other side: keeping all 40000 rows would meet every distance check above.
    EXPECT_LT(geometry.vertexCount(), 40000 / 4);
}

TEST(PathGeometry, VerticesOfRowsFindsTheKeptRowsOfASpan) {
    PathGeometry geometry;
    geometry.rows = {0, 4, 9, 10, 30};
    const auto span = geometry.verticesOfRows(3, 10);
    // first is an index into the kept rows, not a table row. Rows 3 to 10 hold the kept rows 4, 9
    // and 10, at indexes 1 to 3; both ends of the span are included.
    EXPECT_EQ(span.first, 1);
    EXPECT_EQ(span.count, 3);
    // No kept row lies between 10 and 30, which gives a count of zero.
    EXPECT_EQ(geometry.verticesOfRows(11, 29).count, 0);
    EXPECT_EQ(geometry.verticesOfRows(0, 30).count, 5);
}

// A world point in the camera's axes: across (right), up, and depth along the line of sight.
Vector3 inCamera(const CameraPose& pose, const Vector3& point) {
    // Built without GL, so that the poses are checked by separate arithmetic. Eye and target must
    // differ, or the division by length fails.
    Vector3 forward = {pose.target[0] - pose.eye[0], pose.target[1] - pose.eye[1], pose.target[2] - pose.eye[2]};
    const double length = std::hypot(forward[0], forward[1], forward[2]);
    for (double& f : forward) f /= length;
    // The cross product of forward and the world's up axis, (0, 1, 0). It has no length when the
    // camera looks straight up or down, so such poses cannot be used here.
    Vector3 side = {-forward[2], 0, forward[0]};
    const double sideLength = std::hypot(side[0], side[1], side[2]);
    for (double& s : side) s /= sideLength;
    const Vector3 up = {side[1] * forward[2] - side[2] * forward[1], side[2] * forward[0] - side[0] * forward[2],
                        side[0] * forward[1] - side[1] * forward[0]};
    const Vector3 d = {point[0] - pose.eye[0], point[1] - pose.eye[1], point[2] - pose.eye[2]};
    const auto along = [&d](const Vector3& axis) { return d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]; };
    // From an eye at (0, 0, 10) looking at the origin, the point (1, 2, 0) comes out as 1 across,
    // 2 up and 10 deep.
    return {along(side), along(up), along(forward)};
}

// Half the height of the view at depth 1. The field of view is the full vertical angle, so it is
// halved and turned into radians.
double tanHalfView() { return std::tan(kFieldOfViewDegrees / 2 * M_PI / 180); }

// Window pixel of a world point seen by pose, as GL would map it.
std::array<double, 2> projected(const CameraPose& pose, const Vector3& point, int width, int height) {
    const Vector3 c = inCamera(pose, point);
    const double aspect = static_cast<double>(width) / height;
    // Dividing by depth gives -1 to 1 across the view, then pixels. Up is subtracted because
    // window rows count from the top. The target lands in the centre, (500, 480) for 1000 by 960.
    // The point must lie in front of the eye.
    return {(c[0] / (c[2] * tanHalfView() * aspect) + 1) / 2 * width, (1 - c[1] / (c[2] * tanHalfView())) / 2 * height};
}

// Whether a sphere at centre lies whole inside the view.
bool sphereInside(const CameraPose& pose, const Vector3& centre, int width, int height) {
    const Vector3 c = inCamera(pose, centre);
    const double tanUp = tanHalfView();
    const double tanAcross = tanUp * width / height;
    // The sphere is inside when its centre is at least a radius away from each side plane. The
    // square root is the length of the plane's normal, multiplied over to the radius: with a
    // tangent of 1 and a radius of 1, the centre needs a margin of about 1.414. The 1e-9 allows
    // for rounding when the sphere just touches the edge.
    return std::abs(c[0]) + kSphereRadius * std::sqrt(1 + tanAcross * tanAcross) <= tanAcross * c[2] + 1e-9 &&
           std::abs(c[1]) + kSphereRadius * std::sqrt(1 + tanUp * tanUp) <= tanUp * c[2] + 1e-9;
}

// The eight corners of the box from lowest to highest.
std::vector<Vector3> cornersOf(const Vector3& lowest, const Vector3& highest) {
    std::vector<Vector3> corners;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the number pick the high end of x, y and z: corner 5, binary 101, is
        // high in x and z and low in y.
        corners.push_back({(corner & 1) ? highest[0] : lowest[0], (corner & 2) ? highest[1] : lowest[1],
                           (corner & 4) ? highest[2] : lowest[2]});
    }
    return corners;
}

// Table rows that visit all eight corners, so both extremes of each axis are in the table and the
// path's box is known beforehand.
std::vector<std::array<double, 3>> cornerTour(const std::array<double, 3>& lowest,
                                              const std::array<double, 3>& highest) {
    std::vector<std::array<double, 3>> rows;
    for (const Vector3& corner : cornersOf(lowest, highest)) rows.push_back(corner);
    return rows;
}

// Share of the window's width or height (the larger) that the pictures of points span.
double fillOf(const CameraPose& pose, const std::vector<Vector3>& points, int width, int height) {
    // Starting from the infinities lets the first point set all four edges. Without points the
    // result would be minus infinity, so the caller skips empty tables.
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const Vector3& point : points) {
        const auto pixel = projected(pose, point, width, height);
        left = std::min(left, pixel[0]);
        right = std::max(right, pixel[0]);
        top = std::min(top, pixel[1]);
        bottom = std::max(bottom, pixel[1]);
    }
    // The larger share counts, because a fit touches the window in one direction and may leave
    // space in the other.
    return std::max((right - left) / width, (bottom - top) / height);
}

struct FitCase {
    const char* name;
    VisualizerState state;
};

std::vector<FitCase> fitCases() {
    VisualizerState sample;
    // EXPECT, as ASSERT can only stand in functions that return void.
    EXPECT_TRUE(loadPointTable(sample, EXAMPLE_POINTS));
    // A negative maximum makes the ratios of negative values positive: x = -20 with the maximum -1
    // has the ratio 20 and lands at 20 * 4 - 2 = 78.
    return {
        {"sample", sample},
        // Placed at x 2..78, y 2..4, z 6..12: far from the core's floor.
        {"negative only", tableOf(cornerTour({-20, -4, -6}, {-1, -2, -3}))},
        {"tiny", tableOf(cornerTour({100, 50, 30}, {100.04, 50.02, 30.03}))},
        {"flat", tableOf(cornerTour({0, 5, 0}, {100, 5, 50}))},
        // y -6..2, under the core's floor at -2.
        {"dipping below the floor", tableOf(cornerTour({0, -150, 0}, {100, 50, 50}))},
        {"one point", tableOf({{5, 3, 7}})},
        {"empty", VisualizerState{}},
    };
}

TEST(Cameras, FitFramesEveryRowWithItsShadowOnTheFloorUnderIt) {
    for (const FitCase& c : fitCases()) {
        SCOPED_TRACE(c.name);
        const PathBounds bounds = pathBounds(c.state);
        // Floor and camera framing are both worked out from the same bounds, so they have to agree
        // on where the path lies.
        const FloorPlacement floor = floorUnderPath(bounds);
        const double shadowY = shadowSphereY(floor);
        std::vector<Vector3> drawn;
        std::vector<Vector3> centres;
        for (const PointRow& row : c.state.pointTable) {
            const SpherePosition sphere = placePoint(row, c.state);
            // The shadow sphere rests on the floor, under the sphere and clear of it.
            EXPECT_LE(shadowY + kSphereRadius + kShadowClearance, sphere.y - kSphereRadius + 1e-5);
            // The centre of each sphere, and with it that of its shadow, must lie over the floor's
            // square.
            EXPECT_LE(std::abs(sphere.x - floor.centreX), floor.halfSize);
            EXPECT_LE(std::abs(sphere.z - floor.centreZ), floor.halfSize);
            // Each row adds two spheres, the real one and its shadow straight below. Their centres
            // serve the exact test for being inside the view, their cubes' corners the measure of
            // how much of the window is filled.
            for (const double y : {static_cast<double>(sphere.y), shadowY}) {
                centres.push_back({sphere.x, y, sphere.z});
                for (const Vector3& edge :
                     cornersOf({sphere.x - kSphereRadius, y - kSphereRadius, sphere.z - kSphereRadius},
                               {sphere.x + kSphereRadius, y + kSphereRadius, sphere.z + kSphereRadius})) {
                    drawn.push_back(edge);
                }
            }
        }
        EXPECT_FLOAT_EQ(shadowY - kSphereRadius, floor.y);
        // Nearly square, tall and wide windows, so that width limits the fit in some cases and
        // height in others.
        for (const auto& [width, height] : {std::pair{1000, 960}, {500, 960}, {1000, 400}}) {
            SCOPED_TRACE(width);
            const CameraPose pose = fitPose(fitFraming(c.state, bounds, static_cast<double>(width) / height));
            // These three checks hold for the empty table too: it still needs a usable camera with
            // its eye above the floor and its planes in order.
            EXPECT_GT(pose.eye[1], floor.y);
            EXPECT_GT(pose.nearPlane, 0);
            EXPECT_GT(pose.farPlane, pose.nearPlane);
            if (drawn.empty()) continue;
            for (const Vector3& centre : centres) EXPECT_TRUE(sphereInside(pose, centre, width, height));
            // What is drawn fills the window in its limiting direction (the corners of the
            // cubes round the spheres reach a little past them), and so does the path's
            // own box unless the path is smaller than its sphere.
            EXPECT_GT(fillOf(pose, drawn, width, height), 0.9);
            // A single point has a box without size, which cannot fill a window however close the
            // camera is; the sphere's size decides the framing there.
            if (bounds.diagonal() > 1) {
                const auto box = cornersOf({bounds.lowest[0], bounds.lowest[1], bounds.lowest[2]},
                                           {bounds.highest[0], bounds.highest[1], bounds.highest[2]});
                EXPECT_GE(fillOf(pose, box, width, height), 0.8);
            }
        }
    }
}

TEST(Cameras, OrbitTurnsAndZoomsAroundTheCentreAndResetsToFit) {
    const VisualizerState state = tableOf(cornerTour({0, 0, 0}, {100, 100, 100}));
    const Framing framing = fitFraming(state, pathBounds(state), 1.0);
    OrbitControl orbit;
    const CameraPose start = orbitPose(framing, orbit.current());
    const CameraPose fit = fitPose(framing);
    // Exact equality, as an untouched orbit starts from the fitted pose itself.
    EXPECT_EQ(start.eye, fit.eye);

    // 225 pixels for 90 degrees make 0.4 degrees a pixel.
    orbit.drag(-225, 0);  // 90 degrees to the right
    const CameraPose turned = orbitPose(framing, orbit.current());
    const auto distance = [](const CameraPose& p) {
        return std::hypot(p.eye[0] - p.target[0], p.eye[1] - p.target[1], p.eye[2] - p.target[2]);
    };
    EXPECT_EQ(turned.target, start.target);
    EXPECT_NEAR(distance(turned), distance(start), 1e-9);
    // After a quarter turn the eye's horizontal distance, the full distance times the cosine of
    // the pitch, lies along x. The factor 0.9 leaves some margin, and the next check shows that
    // nothing is left along z.
    EXPECT_GT(turned.eye[0] - turned.target[0], 0.9 * distance(start) * std::cos(kFitPitchDegrees * M_PI / 180));
    EXPECT_NEAR(turned.eye[2], turned.target[2], 1e-9);

    orbit.wheel(3);
    // Each wheel step multiplies the distance by 0.9, so three steps leave 0.729 of it.
    EXPECT_NEAR(distance(orbitPose(framing, orbit.current())), distance(start) * std::pow(0.9, 3), 1e-9);
    orbit.reset();
    EXPECT_EQ(orbitPose(framing, orbit.current()).eye, fit.eye);
}

TEST(Cameras, OrbitEyeStaysAboveTheFloor) {
    for (const FitCase& c : fitCases()) {
        SCOPED_TRACE(c.name);
        const Framing framing = fitFraming(c.state, pathBounds(c.state), 1.0);
        const double floorY = floorUnderPath(pathBounds(c.state)).y;
        for (const int zoom : {-28, -5, 0, 10, 28}) {
            for (const int drag : {-10000, -200, 0, 200, 10000}) {
                // A new control for each pair, so that drags and zooms do not add up from case to
                // case.
                OrbitControl orbit;
                // The zoom comes before the hold below because the lowest pitch allowed depends on
                // the zoom steps.
                orbit.wheel(zoom);
                orbit.drag(37, drag);
                // Each frame holds the pitch where the floor stops it.
                orbit.holdPitchAtLeast(orbitLowestPitch(framing, orbit.current().zoomSteps));
                const CameraPose pose = orbitPose(framing, orbit.current());
                EXPECT_GE(pose.eye[1], floorY + kEyeAboveFloor - 1e-6) << zoom << " " << drag;
                // Held there, a drag back up turns the camera at once.
                const CameraPose held = pose;
                // The hold is not called again after this drag. If the part of a long drag beyond
                // the stop were still stored, the eye would drop below its held height and the
                // check would fail.
                orbit.drag(0, 5);
                EXPECT_GT(orbitPose(framing, orbit.current()).eye[1], held.eye[1] - 1e-9);
            }
        }
    }
}

TEST(Cameras, FollowLooksAtTheSphereFromBehindAndAbove) {
    const CameraPose pose = followPose({-5.0f, 1.0f, 2.0f});
    // Exact equality works because these whole numbers are the same as floats and as doubles.
    EXPECT_EQ(pose.target, (Vector3{-5, 1, 2}));
    EXPECT_GT(pose.eye[1], 1.0);
    // Behind means a larger z than the sphere's, as the camera looks towards falling z.
    EXPECT_GT(pose.eye[2], 2.0);
}

TEST(ViewSettings, KeyCyclesAndNames) {
    EXPECT_EQ(nextTrailLength(kTrailOff), 200);
    EXPECT_EQ(nextTrailLength(200), kTrailWhole);
    EXPECT_EQ(nextTrailLength(kTrailWhole), kTrailOff);
    // A length outside the cycle, as 57 is, goes to off, from where the cycle starts again.
    EXPECT_EQ(nextTrailLength(57), kTrailOff);
    EXPECT_TRUE(isTrailLength(-1));
    EXPECT_TRUE(isTrailLength(0));
    EXPECT_TRUE(isTrailLength(10000000));
    // The first value below the accepted ones: -1 and 0 both pass.
    EXPECT_FALSE(isTrailLength(-2));

    CameraMode mode = CameraMode::fixed;
    std::vector<std::string> seen;
    // Four steps for four modes, so the last one must come back to the mode it started from.
    for (int step = 0; step < 4; ++step) {
        mode = nextCameraMode(mode);
        seen.push_back(cameraModeName(mode));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"orbit", "follow", "fit", "fixed"}));
    for (const char* name : {"fixed", "orbit", "follow", "fit"}) {
        ASSERT_TRUE(cameraModeNamed(name));
        // Taking the name to a mode and back catches two modes that share a name or are swapped in
        // one direction.
        EXPECT_STREQ(cameraModeName(*cameraModeNamed(name)), name);
    }
    // Names match by exact case, so the capital letter is refused.
    EXPECT_FALSE(cameraModeNamed("Fit"));
    EXPECT_FALSE(cameraModeNamed(""));
}

TEST(Overlay, LinesAndFrameRate) {
    OverlayFacts facts;
    facts.row = 42;
    facts.rows = 2000;
    facts.setRate = 30;
    facts.achievedRate = 29.75;
    facts.playState = "paused";
    facts.loopMode = "loop";
    facts.clockMode = "frames";
    facts.fileName = "3dpoints.csv";
    facts.framesPerSecond = 60.04;
    EXPECT_EQ(overlayLines(facts), (std::vector<std::string>{
                                       "row 42 / 2000   file 3dpoints.csv",
                                       "rate 30.0 set, 29.8 achieved rows/s   60.0 frames/s",
                                       "paused   loop   frames clock",
                                   }));
    // While a load runs, the third line tells how far it has read.
    facts.loadProgress = 0.375;
    EXPECT_EQ(overlayLines(facts)[2], "paused   loop   frames clock   loading 38%");
    // Without rows no row is shown, whatever a Goto named.
    facts.rows = 0;
    facts.row = 5;
    EXPECT_EQ(overlayLines(facts)[0], "row - / 0   file 3dpoints.csv");
    // Following an outside clock, a fourth line shows its source and timecode.
    EXPECT_EQ(overlayLines(facts).size(), 3u);
    facts.clockLine = "ltc clock locked   01:00:00:12";
    EXPECT_EQ(overlayLines(facts).size(), 4u);
    EXPECT_EQ(overlayLines(facts)[3], "ltc clock locked   01:00:00:12");

    FrameRateMeter meter;
    EXPECT_EQ(meter.framesPerSecond(), 0.0);
    // Within the first second, the frames so far.
    for (int frame = 0; frame <= 10; ++frame) meter.noteFrame(10.0 + frame * 0.025);
    EXPECT_NEAR(meter.framesPerSecond(), 40.0, 0.5);
    FrameRateMeter wholeSecond;
    for (int frame = 0; frame <= 50; ++frame) wholeSecond.noteFrame(10.0 + frame * 0.02);
    EXPECT_NEAR(wholeSecond.framesPerSecond(), 50.0, 1.0);
}

}  // namespace

namespace {

// A table with gap rows (state.h) at the rows given, of points along a bent line else.
VisualizerState tableWithGaps(std::size_t rows, const std::vector<std::size_t>& gaps) {
    std::vector<std::array<double, 3>> points;
    for (std::size_t row = 0; row < rows; ++row) {
        const double t = static_cast<double>(row);
        points.push_back({t, std::sin(t / 7) * 10 + 20, t < 50 ? t : 100 - t});
    }
    VisualizerState state = tableOf(points);
    for (std::size_t gap : gaps) makeGapRow(state.pointTable[gap]);
    return state;
}

bool isGapVertex(const PathGeometry& geometry, int vertex) {
    return std::isnan(geometry.vertices[static_cast<std::size_t>(3 * vertex)]);
}

}  // namespace

// Every gap is a vertex of NaN that breaks the trail, the rows either side of it are
// vertices, the box passes it by, and rows appended through gaps build what a load does.
TEST(PathGeometry, GapsBreakTheTrailAndAreNoPartOfTheBox) {
    const std::vector<std::size_t> gaps = {0, 10, 11, 12, 40, 99};
    const VisualizerState state = tableWithGaps(100, gaps);
    const PathGeometry geometry = buildPathGeometry(state, 800);
    std::vector<int> gapRows;
    for (int vertex : geometry.gapVertices) {
        ASSERT_TRUE(isGapVertex(geometry, vertex));
        gapRows.push_back(geometry.rows[static_cast<std::size_t>(vertex)]);
    }
    EXPECT_EQ(gapRows, (std::vector<int>{0, 10, 11, 12, 40, 99}));
    for (int vertex = 0; vertex < geometry.vertexCount(); ++vertex) {
        const bool listed = std::binary_search(geometry.gapVertices.begin(), geometry.gapVertices.end(), vertex);
        EXPECT_EQ(isGapVertex(geometry, vertex), listed) << vertex;
    }
    // The rows beside each gap end and start a run of the trail.
    for (int row : {1, 9, 13, 39, 41, 98}) {
        EXPECT_TRUE(std::binary_search(geometry.rows.begin(), geometry.rows.end(), row)) << row;
    }
    const std::vector<PathGeometry::Span> runs = geometry.unbrokenRuns({0, geometry.vertexCount()});
    ASSERT_EQ(runs.size(), 3u);
    for (const PathGeometry::Span& run : runs) {
        for (int vertex = run.first; vertex < run.first + run.count; ++vertex)
            EXPECT_FALSE(isGapVertex(geometry, vertex));
    }
    // No gap is placed as a point: the box is the points' alone.
    VisualizerState points = state;
    points.pointTable.clear();
    for (const PointRow& row : state.pointTable) {
        if (!isGapRow(row)) points.pointTable.push_back(row);
    }
    const PathBounds withGaps = pathBounds(state);
    const PathBounds without = pathBounds(points);
    EXPECT_EQ(withGaps.lowest, without.lowest);
    EXPECT_EQ(withGaps.highest, without.highest);
    // Streamed in pieces (an append), the same vertices as the load's but for thinning's
    // decisions at the pieces' ends: the same gaps and runs.
    VisualizerState streamedState = state;
    streamedState.pointTable.resize(5);
    PathGeometry streamed = buildPathGeometry(streamedState, 800);
    for (std::size_t end : {11u, 12u, 41u, 100u}) {
        const std::size_t from = streamedState.pointTable.size();
        streamedState.pointTable.assign(state.pointTable.begin(), state.pointTable.begin() + static_cast<long>(end));
        const std::vector<float> added = extendPathGeometry(streamed, streamedState, from, corePlacement(state), 800);
        streamed.vertices.insert(streamed.vertices.end(), added.begin(), added.end());
    }
    std::vector<int> streamedGapRows;
    for (int vertex : streamed.gapVertices) streamedGapRows.push_back(streamed.rows[static_cast<std::size_t>(vertex)]);
    EXPECT_EQ(streamedGapRows, gapRows);
    EXPECT_EQ(streamed.unbrokenRuns({0, streamed.vertexCount()}).size(), 3u);
    // Dropping the first rows (a row cap) keeps the gaps after them where they are.
    PathGeometry dropped = geometry;
    dropped.dropFirstRows(11);
    ASSERT_FALSE(dropped.gapVertices.empty());
    EXPECT_EQ(dropped.rows[static_cast<std::size_t>(dropped.gapVertices.front())], 0);
}
