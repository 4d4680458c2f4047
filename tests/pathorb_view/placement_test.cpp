// Where the scene places rows: the core's placement kept exactly, the fit placement in
// true proportions framed in the core's scene box, the up axis, and one placement for the
// main path and the named paths alike, chosen by message and option.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "geometry.h"
#include "osc_message.h"
#include "paths/pathCommands.h"
#include "player/dispatch.h"
#include "player/optionTable.h"
#include "recording_replies.h"
#include "session.h"
#include "spherePlacement.h"
#include "state.h"
#include "view/pathGeometry.h"
#include "view/pathScale.h"
#include "view/scenePlacement.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<PointRow> numbered(const std::vector<std::array<double, 3>>& points) {
    std::vector<PointRow> rows;
    for (const auto& p : points) rows.push_back({double(rows.size() + 1), p[0], p[1], p[2]});
    return rows;
}

Placement fitOf(const std::vector<PointRow>& rows, UpAxis up = UpAxis::y) {
    return scenePlacement({PlacementRule::fit, up, {}, boxOfRows(rows)});
}

void expectAt(const SpherePosition& at, const std::array<float, 3>& expected, const std::string& what) {
    EXPECT_NEAR(at.x, expected[0], 1e-5) << what;
    EXPECT_NEAR(at.y, expected[1], 1e-5) << what;
    EXPECT_NEAR(at.z, expected[2], 1e-5) << what;
}

// The core's rule, as the scene has always placed a row (by bits, not within a tolerance).
SpherePosition coreFormula(const PointRow& row, double maxX, double maxY, double maxZ) {
    const auto ratio = [](double value, double maximum) {
        if (maximum == 0.0) return 0.0;
        const double r = value / maximum;
        return std::isfinite(r) ? r : 0.0;
    };
    const auto held = [](double world) {
        return static_cast<float>(std::clamp(world, -kFarWorldCoordinate, kFarWorldCoordinate));
    };
    return {held(ratio(row[1], maxX) * 4 - 2), held(ratio(row[2], maxY) * 2), held(ratio(row[3], maxZ) * 6)};
}

TEST(CorePlacement, TheDefaultIsTheCoresRuleBitForBit) {
    const std::vector<PointRow> rows = numbered(
        {{0, 0, 0}, {100, 50, 25}, {-0.0, 3.3, -7}, {1e300, -1e300, 1e40}, {kNaN, 1, 2}, {47.6051, 47.61, 0.1}});
    const std::vector<std::array<double, 3>> maxima = {{100, 50, 25}, {0, 0, 0}, {47.61, 47.61, 0.1}, {1e-300, 7, 3}};
    for (const auto& m : maxima) {
        const Placement placement = scenePlacement({PlacementRule::core, UpAxis::y, m, {}});
        EXPECT_EQ(placement, corePlacement(m[0], m[1], m[2]));
        for (const PointRow& row : rows) {
            const SpherePosition at = place(row, placement);
            const SpherePosition core = coreFormula(row, m[0], m[1], m[2]);
            EXPECT_EQ(std::memcmp(&at, &core, sizeof at), 0) << "row " << row[0] << " maxima " << m[0];
        }
    }
    // What the scene's own edge cases say: the largest point at (2, 2, 6), the origin at (-2, 0, 0).
    expectAt(place({1, 100, 50, 25}, corePlacement(100, 50, 25)), {2, 2, 6}, "largest");
    expectAt(place({1, 0, 0, 0}, corePlacement(100, 50, 25)), {-2, 0, 0}, "origin");
}

// Rows and where the placement puts some of them: each a known answer worked out by hand
// from the scene box x -2..2, y 0..2, z 0..6 (centre 0, 1, 3).
TEST(FitPlacement, KnownRowsLandWhereTheyShould) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> rows;
        PlacementRule rule;
        UpAxis up;
        std::vector<std::pair<std::array<double, 3>, std::array<float, 3>>> placed;
    };
    const std::vector<Case> cases = {
        // A unit circle round the origin: round, of radius 1 (y limits), in the box's middle.
        {"circle round the origin",
         {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
         PlacementRule::fit,
         UpAxis::y,
         {{{1, 0, 0}, {1, 1, 3}}, {{0, 1, 0}, {0, 2, 3}}, {{-1, 0, 0}, {-1, 1, 3}}, {{0, -1, 0}, {0, 0, 3}}}},
        // Degrees of a GPS track: 0.01 across, far from the origin; x limits (0.01 over 4).
        {"GPS-like degrees",
         {{47.60, 8.50, 0}, {47.61, 8.5025, 0}},
         PlacementRule::fit,
         UpAxis::y,
         {{{47.60, 8.50, 0}, {-2, 0.5, 3}}, {{47.61, 8.5025, 0}, {2, 1.5, 3}}}},
        // A survey in UTM metres, z up: 40 m east (x limits: 10 m a unit), 40 m north (into
        // the screen, far side at z = 1), 10 m of height.
        {"UTM metres, z up",
         {{499980, 5269980, 0}, {500020, 5270020, 10}},
         PlacementRule::fit,
         UpAxis::z,
         {{{499980, 5269980, 0}, {-2, 0.5, 5}},
          {{500020, 5270020, 10}, {2, 1.5, 1}},
          {{500000, 5270000, 5}, {0, 1, 3}}}},
        // One point: the box's middle.
        {"one point", {{5, 6, 7}}, PlacementRule::fit, UpAxis::y, {{{5, 6, 7}, {0, 1, 3}}}},
        // A gap of NaN and an infinite coordinate count for nothing in the box.
        {"gaps left out",
         {{0, 0, 0}, {kNaN, kNaN, kNaN}, {2, 2, 2}, {HUGE_VAL, 1, 1}},
         PlacementRule::fit,
         UpAxis::y,
         {{{2, 2, 2}, {1, 2, 4}}, {{0, 0, 0}, {-1, 0, 2}}}},
        // The core's placement with z up: the largest y goes to the far side.
        {"core, z up",
         {{0, 0, 0}, {100, 50, 25}},
         PlacementRule::core,
         UpAxis::z,
         {{{100, 50, 25}, {2, 2, 0}}, {{0, 0, 0}, {-2, 0, 6}}, {{50, 25, 12.5}, {0, 1, 3}}}},
    };
    for (const Case& c : cases) {
        const std::vector<PointRow> rows = numbered(c.rows);
        DataBox box = boxOfRows(rows);
        std::array<double, 3> maxima{};
        for (std::size_t axis = 0; axis < 3; ++axis) maxima[axis] = box.highest[axis];
        const Placement placement = scenePlacement({c.rule, c.up, maxima, box});
        for (const auto& [row, expected] : c.placed) {
            expectAt(place({0, row[0], row[1], row[2]}, placement), expected, c.name);
        }
    }
}

// Whatever the rows, the fit keeps their proportions (one scale for every axis) and puts
// their box inside the scene box, touching it on the limiting axis, centred on the others.
TEST(FitPlacement, OneScaleAndTheBoxInsideTheScene) {
    const std::vector<std::vector<std::array<double, 3>>> tables = {
        {{0, 0, 0}, {3, 1, 7}, {-2, 5, 1}},
        {{1e6, 1e6, 1e6}, {1e6 + 1, 1e6 - 2, 1e6 + 0.5}},
        {{-5, -5, -5}, {-4, -4.5, -4.9}},
    };
    for (const UpAxis up : {UpAxis::y, UpAxis::z}) {
        for (const auto& table : tables) {
            const std::vector<PointRow> rows = numbered(table);
            const Placement placement = fitOf(rows, up);
            const PathBounds placed = tableBounds(rows, placement);
            const std::array<float, 3> low = {-2, 0, 0};
            const std::array<float, 3> high = {2, 2, 6};
            bool touches = false;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_GE(placed.lowest[axis], low[axis] - 1e-4);
                EXPECT_LE(placed.highest[axis], high[axis] + 1e-4);
                EXPECT_NEAR(placed.lowest[axis] + placed.highest[axis], low[axis] + high[axis], 1e-4);
                touches |= std::abs(placed.highest[axis] - high[axis]) < 1e-4;
            }
            EXPECT_TRUE(touches);
            // Distances between rows scale by one factor.
            const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
                return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            };
            const auto world = [&](const PointRow& row) {
                const SpherePosition at = place(row, placement);
                return std::array<double, 3>{at.x, at.y, at.z};
            };
            const double scale = distance(world(rows[0]), world(rows[1])) /
                                 distance({rows[0][1], rows[0][2], rows[0][3]}, {rows[1][1], rows[1][2], rows[1][3]});
            for (std::size_t a = 0; a < rows.size(); ++a) {
                for (std::size_t b = a + 1; b < rows.size(); ++b) {
                    const double data =
                        distance({rows[a][1], rows[a][2], rows[a][3]}, {rows[b][1], rows[b][2], rows[b][3]});
                    EXPECT_NEAR(distance(world(rows[a]), world(rows[b])), scale * data, 1e-4 * scale * data);
                }
            }
        }
    }
}

// z up turns the rows over, never mirrors them: x cross y (the ground) points up.
TEST(FitPlacement, ZUpIsATurnNotAMirror) {
    const std::vector<PointRow> rows = numbered({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const Placement placement = fitOf(rows, UpAxis::z);
    const auto world = [&](std::size_t row) {
        const SpherePosition at = place(rows[row], placement);
        const SpherePosition origin = place(rows[0], placement);
        return std::array<double, 3>{at.x - origin.x, at.y - origin.y, at.z - origin.z};
    };
    const auto ex = world(1);
    const auto ey = world(2);
    const auto ez = world(3);
    const std::array<double, 3> cross = {ex[1] * ey[2] - ex[2] * ey[1], ex[2] * ey[0] - ex[0] * ey[2],
                                         ex[0] * ey[1] - ex[1] * ey[0]};
    EXPECT_GT(cross[1], 0.0);                                                // up in the world
    EXPECT_GT(cross[0] * ez[0] + cross[1] * ez[1] + cross[2] * ez[2], 0.0);  // and the row's z with it
}

// Rows appended grow the box, so the fit placement changes: what was built for the old one,
// turned by the rescale, is what a build for the new one gives.
TEST(FitPlacement, RescalingToAGrownBoxGivesAFreshBuild) {
    VisualizerState state;
    state.pointTable = numbered({{500000, 5270000, 400}, {500010, 5270005, 402}});
    const Placement before = fitOf(state.pointTable, UpAxis::z);
    const PathBounds built = pathBounds(state, before);
    for (const std::array<double, 3>& more :
         std::vector<std::array<double, 3>>{{499990, 5270030, 401}, {500050, 5269990, 399}}) {
        state.pointTable.push_back({double(state.pointTable.size() + 1), more[0], more[1], more[2]});
    }
    const Placement after = fitOf(state.pointTable, UpAxis::z);
    const auto rescale = rescaleBetween(before, after);
    ASSERT_TRUE(rescale);
    EXPECT_FALSE(rescale->identity());
    PathBounds oldRows;
    for (std::size_t row = 0; row < 2; ++row) {
        const SpherePosition at = place(state.pointTable[row], after);
        oldRows.grow({at.x, at.y, at.z});
    }
    const PathBounds shown = rescaled(built, *rescale);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(shown.lowest[axis], oldRows.lowest[axis], 1e-4);
        EXPECT_NEAR(shown.highest[axis], oldRows.highest[axis], 1e-4);
    }
    // Another up axis shows other coordinates: built again, never rescaled.
    EXPECT_FALSE(rescaleBetween(before, fitOf(state.pointTable, UpAxis::y)));
}

// Rows the core's placement crowds within a sphere's width: far from the origin, not
// one point, and not rows the core's own scene spreads out.
TEST(CorePlacement, CrowdedRowsAreToldApart) {
    const std::vector<std::pair<std::vector<std::array<double, 3>>, bool>> cases = {
        {{{499980, 5269980, 400}, {500020, 5270020, 410}}, true},  // UTM metres
        {{{8.54, 47.37, 410}, {8.546, 47.374, 410}}, true},        // GPS degrees
        {{{0, 0, 0}, {100, 50, 25}}, false},                       // the core's kind of table
        {{{499980, 10, 400}, {500020, 0, 410}}, false},            // y spread from 0
        {{{5, 6, 7}}, false},                                      // one point
        {{{0, 0, 0}, {0, 0, 0}}, false},
    };
    for (const auto& [points, crowded] : cases) {
        const std::vector<PointRow> rows = numbered(points);
        const DataBox box = boxOfRows(rows);
        EXPECT_EQ(coreCrowdsRows(box, box.highest), crowded) << points.front()[0];
    }
}

class PlacementOfEveryTrack : public ::testing::Test {
protected:
    RecordingReplies::Sent send(const std::string& address, const std::vector<std::string>& words) {
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(wordsThenNumbers(address, words, {}), context);
        for (int wait = 0; replies.log.empty() && wait < 500; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            PlayerContext between = session.context(0);
            finishPathLoads(session.paths, between);
        }
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = ::testing::TempDir() + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string status(const std::string& key) {
        const RecordingReplies::Sent sent = send("/pathorb/status", {});
        for (std::size_t i = 0; i + 1 < sent.values.size(); i += 2) {
            if (sent.values[i] == ReplyValue(key)) return std::get<std::string>(sent.values[i + 1]);
        }
        return "(none)";
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
};

// The main path and a named path share one placement: under fit, the box of both, so the
// named path beside the main one lands beside it, not on top of it.
TEST_F(PlacementOfEveryTrack, TheMessagesChooseOnePlacementForTheMainAndTheNamedPaths) {
    visualizer.pointTable = numbered({{0, 0, 0}, {1, 1, 0}});
    visualizer.maxX = visualizer.maxY = 1;
    const Placement core = session.view.placement(visualizer);
    EXPECT_EQ(core, corePlacement(1, 1, 0));
    EXPECT_EQ(status("placement"), "core");
    EXPECT_EQ(status("up"), "y");

    send("/pathorb/path/load", {"beside", file("beside.csv", "3,0,0\n4,1,0\n")});
    EXPECT_EQ(send("/pathorb/view/placement", {"fit"}).values,
              std::vector<ReplyValue>({std::string("view/placement"), std::string("fit")}));
    EXPECT_EQ(status("placement"), "fit");
    const Placement fit = session.view.placement(visualizer);
    // x spans 0..4 over the scene's 4: a unit a unit, centred.
    expectAt(place({0, 0, 0, 0}, fit), {-2, 0.5, 3}, "main's first row");
    expectAt(place({0, 4, 1, 0}, fit), {2, 1.5, 3}, "named path's last row");
    const auto box = visiblePathsBox(session.paths, fit);
    ASSERT_TRUE(box);
    expectAt(box->lowest, {1, 0.5, 3}, "named path's box");
    expectAt(box->highest, {2, 1.5, 3}, "named path's box");

    EXPECT_EQ(send("/pathorb/view/up", {"z"}).values,
              std::vector<ReplyValue>({std::string("view/up"), std::string("z")}));
    expectAt(place({0, 4, 1, 0}, session.view.placement(visualizer)), {2, 1, 2.5}, "z up");

    EXPECT_EQ(send("/pathorb/view/placement", {"Fit"}).values,
              std::vector<ReplyValue>({std::string("view/placement"), std::string("expects \"core\" or \"fit\"")}));
    EXPECT_EQ(send("/pathorb/view/up", {"x"}).values,
              std::vector<ReplyValue>({std::string("view/up"), std::string("expects \"y\" or \"z\"")}));
    EXPECT_EQ(status("up"), "z");
}

TEST_F(PlacementOfEveryTrack, TheOptionsSetWhatTheMessagesDo) {
    const auto parse = [&](std::vector<const char*> words) {
        words.insert(words.begin(), "pathorb");
        std::ostringstream out;
        std::ostringstream err;
        const CommandLineOutcome outcome =
            parseCommandLine(static_cast<int>(words.size()), words.data(), session.registry, out, err);
        return std::pair{outcome.run, err.str()};
    };
    EXPECT_TRUE(parse({"--placement", "fit", "--up=z"}).first);
    EXPECT_EQ(session.view.settings.placement, PlacementRule::fit);
    EXPECT_EQ(session.view.settings.up, UpAxis::z);
    const auto wrong = parse({"--placement", "fitted"});
    EXPECT_FALSE(wrong.first);
    EXPECT_NE(wrong.second.find("\"fitted\" is not a placement (core or fit)"), std::string::npos) << wrong.second;
    EXPECT_NE(parse({"--up", "x"}).second.find("\"x\" is not an up axis (y or z)"), std::string::npos);
}

}  // namespace
