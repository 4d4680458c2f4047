#pragma once

// Which placement the scene puts every track's rows with (the main path's and the named
// paths' alike), and which of a row's coordinates points up.
//
// "core" is the core's own placement (spherePlacement.h): each axis divided by the
// largest value on it, so a path far from the origin shrinks to a point and a circle
// comes out as an ellipse. "fit" keeps the rows' true proportions: one scale for every
// axis, the box of every track's rows centred in the box the core places its rows in
// (x -2 to 2, y 0 to 2, z 0 to 6) and as large as fits there, so that the fixed camera,
// the floor and the framing cameras show it as they show the core's rows.
//
// "y" up is the core's scene: a row's y is the height above the floor and its z points
// towards the fixed eye. "z" up (capture systems, drones, GPS heights) turns the rows
// over without mirroring them: z is the height, x stays across and y points away from
// the fixed eye; under the core's placement the y axis then runs from z = 6 (y 0) back
// to z = 0 (the largest y).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "spherePlacement.h"
#include "state.h"

enum class PlacementRule { core, fit };
enum class UpAxis { y, z };

// The lines of --help and /pathorb/namespace, the same for the option and the command.
constexpr const char* kPlacementHelp =
    "place the rows: core (default: each axis by its largest value) or fit (true proportions, centred and fitted)";
constexpr const char* kUpHelp = "the rows' up axis: y (default, as the core's scene) or z (as GPS and drones)";

const char* placementRuleName(PlacementRule rule);
std::optional<PlacementRule> placementRuleNamed(const std::string& name);
const char* upAxisName(UpAxis up);
std::optional<UpAxis> upAxisNamed(const std::string& name);

// The lowest and highest finite value of each coordinate (x, y, z) of some rows; an axis
// of none keeps empty (a gap of NaN rows, an infinite coordinate counts for nothing).
struct DataBox {
    std::array<double, 3> lowest{};
    std::array<double, 3> highest{};
    std::array<bool, 3> empty{true, true, true};

    void grow(const PointRow& row);
    void grow(const DataBox& other);
    bool operator==(const DataBox& other) const;
};

DataBox boxOfRows(const std::vector<PointRow>& rows);

// What a placement is made from: the axis maxima the core's placement divides by, and
// the box of every track's rows the fit placement frames.
struct PlacementInputs {
    PlacementRule rule = PlacementRule::core;
    UpAxis up = UpAxis::y;
    std::array<double, 3> maxima{};
    DataBox box;
};

Placement scenePlacement(const PlacementInputs& inputs);

// Whether the core's placement of rows in box (with these axis maxima) crowds them within a
// sphere's width on every axis, though they are not all one point: a track far from the
// origin (GPS degrees, UTM metres), drawn as two spheres and no path. The hint a user gets
// then, once, for the file named on the command line.
bool coreCrowdsRows(const DataBox& box, const std::array<double, 3>& maxima);
std::string crowdedRowsHint(const std::string& file);

// The box of a table's rows, kept as the table changes: built again after a load or a
// row cap, grown by rows appended, so that a frame's work does not grow with the table.
class TableBox {
public:
    const DataBox& of(const VisualizerState& state);

private:
    std::optional<unsigned> builtFor;
    unsigned long long droppedSeen = 0;
    std::size_t rows = 0;
    DataBox box;
};
