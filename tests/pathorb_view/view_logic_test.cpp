// The view's rules without a window: the trail's runs of played rows, the thinned path,
// the cameras' framing, the key cycles and the overlay's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry.h"
#include "view/cameraRig.h"
#include "view/overlayText.h"
#include "view/pathGeometry.h"
#include "view/trailHistory.h"
#include "view/viewSettings.h"

namespace {

std::vector<std::pair<int, int>> spans(const TrailHistory& history, int rows) {
    std::vector<std::pair<int, int>> result;
    for (const RowSpan& span : history.lastRows(rows)) result.emplace_back(span.lowRow, span.highRow);
    return result;
}

using Spans = std::vector<std::pair<int, int>>;

TEST(TrailHistory, ForwardPlayKeepsOneRunTrimmedToTheLength) {
    TrailHistory history;
    history.restart(3);
    for (int row = 4; row <= 20; ++row) history.advance(row, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{3, 20}}));
    EXPECT_EQ(spans(history, 5), (Spans{{16, 20}}));
    EXPECT_EQ(spans(history, 1), (Spans{{20, 20}}));
}

TEST(TrailHistory, WrapSplitsTheRunAtTheTablesEnds) {
    TrailHistory history;
    history.restart(97);
    for (int row : {98, 99, 0, 1, 2}) history.advance(row, true, 99);
    // Never a segment from row 99 to row 0.
    EXPECT_EQ(spans(history, 200), (Spans{{97, 99}, {0, 2}}));
    EXPECT_EQ(spans(history, 4), (Spans{{99, 99}, {0, 2}}));
    EXPECT_EQ(spans(history, 3), (Spans{{0, 2}}));
}

TEST(TrailHistory, AStepOfManyRowsPastTheEndReachesBothEnds) {
    TrailHistory history;
    history.restart(90);
    history.advance(5, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{90, 99}, {0, 5}}));
}

TEST(TrailHistory, AJumpForgetsWhatCameBefore) {
    TrailHistory history;
    history.restart(10);
    for (int row = 11; row <= 30; ++row) history.advance(row, true, 99);
    history.restart(60);
    history.advance(61, true, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{60, 61}}));
}

TEST(TrailHistory, BackwardsPlayAndTurnsMakeRunsOfTheirOwn) {
    TrailHistory history;
    history.restart(5);
    for (int row : {4, 3}) history.advance(row, false, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{3, 5}}));
    EXPECT_EQ(spans(history, 2), (Spans{{3, 4}}));
    // Backwards past row 0 wraps to the last row.
    for (int row : {2, 1, 0, 99, 98}) history.advance(row, false, 99);
    EXPECT_EQ(spans(history, 200), (Spans{{0, 5}, {98, 99}}));
    // A turn (ping-pong at an end): the way back is its own run.
    history.advance(99, true, 99);
    EXPECT_EQ(spans(history, 3), (Spans{{98, 98}, {98, 99}}));
}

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
        const SpherePosition p = placePoint(state.pointTable[static_cast<std::size_t>(geometry.rows[vertex])], state);
        EXPECT_FLOAT_EQ(geometry.vertices[3 * vertex], p.x);
        EXPECT_FLOAT_EQ(geometry.vertices[3 * vertex + 2], p.z);
    }
}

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
        const double wobble = (row % 7 == 0 ? 0.005 : 0.0) + (row % 5000 == 0 ? 2.0 : 0.0);
        points.push_back({10 + std::cos(angle) + wobble, 10 + std::sin(angle), 1 + row * 0.0001});
    }
    const VisualizerState state = tableOf(points);
    const double pixelsAcross = 500.0;
    const PathGeometry geometry = buildPathGeometry(state, pixelsAcross);
    const double tolerance = geometry.bounds.diagonal() / (pixelsAcross * kTrailVerticesPerPixel);
    std::size_t segment = 0;
    for (std::size_t row = 0; row < points.size(); ++row) {
        while (segment + 2 < geometry.rows.size() && geometry.rows[segment + 1] <= static_cast<int>(row)) ++segment;
        const SpherePosition p = placePoint(state.pointTable[row], state);
        const double distance =
            distanceToSegment(p, &geometry.vertices[3 * segment], &geometry.vertices[3 * (segment + 1)]);
        ASSERT_LE(distance, 2 * tolerance * 1.0001) << "row " << row;
    }
    // The spikes every 5000 rows are kept.
    for (int spike = 5000; spike < 40000; spike += 5000) {
        EXPECT_TRUE(std::binary_search(geometry.rows.begin(), geometry.rows.end(), spike)) << spike;
    }
    EXPECT_LT(geometry.vertexCount(), 40000 / 4);
}

TEST(PathGeometry, VerticesOfRowsFindsTheKeptRowsOfASpan) {
    PathGeometry geometry;
    geometry.rows = {0, 4, 9, 10, 30};
    const auto span = geometry.verticesOfRows(3, 10);
    EXPECT_EQ(span.first, 1);
    EXPECT_EQ(span.count, 3);
    EXPECT_EQ(geometry.verticesOfRows(11, 29).count, 0);
    EXPECT_EQ(geometry.verticesOfRows(0, 30).count, 5);
}

// Window pixel of a world point seen by pose, as GL would map it.
std::array<double, 2> projected(const CameraPose& pose, const Vector3& point, int width, int height) {
    Vector3 forward = {pose.target[0] - pose.eye[0], pose.target[1] - pose.eye[1], pose.target[2] - pose.eye[2]};
    const double length = std::hypot(forward[0], forward[1], forward[2]);
    for (double& f : forward) f /= length;
    Vector3 side = {forward[1] * 0 - forward[2] * 1, forward[2] * 0 - forward[0] * 0, forward[0] * 1 - forward[1] * 0};
    const double sideLength = std::hypot(side[0], side[1], side[2]);
    for (double& s : side) s /= sideLength;
    const Vector3 up = {side[1] * forward[2] - side[2] * forward[1], side[2] * forward[0] - side[0] * forward[2],
                        side[0] * forward[1] - side[1] * forward[0]};
    const Vector3 d = {point[0] - pose.eye[0], point[1] - pose.eye[1], point[2] - pose.eye[2]};
    const double depth = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
    const double focal = 1.0 / std::tan(kFieldOfViewDegrees / 2 * M_PI / 180);
    const double aspect = static_cast<double>(width) / height;
    const double ndcX = focal / aspect * (d[0] * side[0] + d[1] * side[1] + d[2] * side[2]) / depth;
    const double ndcY = focal * (d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / depth;
    return {(ndcX + 1) / 2 * width, (1 - ndcY) / 2 * height};
}

TEST(Cameras, FitFramesEveryCornerOfTheBoxInsideTheWindow) {
    struct Case {
        std::array<float, 3> lowest;
        std::array<float, 3> highest;
    };
    const Case cases[] = {
        {{-402, -0.5f, -30}, {2, 2, 6}},             // negative coordinates reach far
        {{-2, 0, 0}, {2, 2, 6}},                     // the core's positive path
        {{1.0f, 1.0f, 1.0f}, {1.01f, 1.0f, 1.02f}},  // tiny
        {{0, 0, 0}, {0, 0, 0}},                      // one point
    };
    for (const int width : {1000, 500}) {
        for (const Case& c : cases) {
            PathBounds bounds;
            bounds.lowest = c.lowest;
            bounds.highest = c.highest;
            bounds.empty = false;
            const CameraPose pose = fitPose(bounds, static_cast<double>(width) / 960);
            double widest = 0;
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 point = {(corner & 1) ? c.highest[0] : c.lowest[0],
                                       (corner & 2) ? c.highest[1] : c.lowest[1],
                                       (corner & 4) ? c.highest[2] : c.lowest[2]};
                const auto pixel = projected(pose, point, width, 960);
                EXPECT_GT(pixel[0], 0);
                EXPECT_LT(pixel[0], width);
                EXPECT_GT(pixel[1], 0);
                EXPECT_LT(pixel[1], 960);
                widest = std::max(widest, std::abs(pixel[0] - width / 2.0));
            }
            // And it fills the view rather than showing a speck: unless the path is a
            // point, some corner lies a good way out.
            if (bounds.diagonal() > 1) {
                EXPECT_GT(widest, width / 6.0);
            }
            EXPECT_GT(pose.nearPlane, 0);
            EXPECT_GT(pose.farPlane, pose.nearPlane);
        }
    }
}

TEST(Cameras, OrbitTurnsAndZoomsAroundTheCentreAndResetsToFit) {
    PathBounds bounds;
    bounds.lowest = {-2, 0, 0};
    bounds.highest = {2, 2, 6};
    bounds.empty = false;
    OrbitControl orbit;
    const CameraPose start = orbitPose(bounds, 1.0, orbit.current());
    const CameraPose fit = fitPose(bounds, 1.0);
    EXPECT_EQ(start.eye, fit.eye);
    EXPECT_EQ(start.target, (Vector3{0, 1, 3}));

    orbit.drag(-225, 0);  // 90 degrees to the right
    const CameraPose turned = orbitPose(bounds, 1.0, orbit.current());
    const auto distance = [](const CameraPose& p) {
        return std::hypot(p.eye[0] - p.target[0], p.eye[1] - p.target[1], p.eye[2] - p.target[2]);
    };
    EXPECT_NEAR(distance(turned), distance(start), 1e-9);
    EXPECT_GT(turned.eye[0] - turned.target[0], 0.9 * distance(start) * std::cos(20 * M_PI / 180));
    EXPECT_NEAR(turned.eye[2], turned.target[2], 1e-9);

    orbit.drag(0, 10000);  // held short of straight down
    EXPECT_LT(orbitPose(bounds, 1.0, orbit.current()).eye[1] - 1.0, distance(start));

    orbit.wheel(3);
    EXPECT_NEAR(distance(orbitPose(bounds, 1.0, orbit.current())), distance(start) * std::pow(0.9, 3), 1e-9);
    orbit.reset();
    EXPECT_EQ(orbitPose(bounds, 1.0, orbit.current()).eye, fit.eye);
}

TEST(Cameras, FollowLooksAtTheSphereFromBehindAndAbove) {
    const CameraPose pose = followPose({-5.0f, 1.0f, 2.0f});
    EXPECT_EQ(pose.target, (Vector3{-5, 1, 2}));
    EXPECT_GT(pose.eye[1], 1.0);
    EXPECT_GT(pose.eye[2], 2.0);
}

TEST(ViewSettings, KeyCyclesAndNames) {
    EXPECT_EQ(nextTrailLength(kTrailOff), 200);
    EXPECT_EQ(nextTrailLength(200), kTrailWhole);
    EXPECT_EQ(nextTrailLength(kTrailWhole), kTrailOff);
    EXPECT_EQ(nextTrailLength(57), kTrailOff);
    EXPECT_TRUE(isTrailLength(-1));
    EXPECT_TRUE(isTrailLength(0));
    EXPECT_TRUE(isTrailLength(10000000));
    EXPECT_FALSE(isTrailLength(-2));

    CameraMode mode = CameraMode::fixed;
    std::vector<std::string> seen;
    for (int step = 0; step < 4; ++step) {
        mode = nextCameraMode(mode);
        seen.push_back(cameraModeName(mode));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"orbit", "follow", "fit", "fixed"}));
    for (const char* name : {"fixed", "orbit", "follow", "fit"}) {
        ASSERT_TRUE(cameraModeNamed(name));
        EXPECT_STREQ(cameraModeName(*cameraModeNamed(name)), name);
    }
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
                                       "paused   loop loop   clock frames",
                                   }));
    // While a load runs, the third line tells how far it has read.
    facts.loadProgress = 0.375;
    EXPECT_EQ(overlayLines(facts)[2], "paused   loop loop   clock frames   loading 38%");

    FrameRateMeter meter;
    for (int frame = 0; frame <= 50; ++frame) meter.noteFrame(10.0 + frame * 0.02);
    EXPECT_NEAR(meter.framesPerSecond(), 50.0, 1.0);
}

}  // namespace
