#pragma once

// The scene scales each axis by the table's maximum on it (spherePlacement.h), and rows
// appended to the table can raise a maximum. What the view built from the table (the
// trail's vertices, the bounding box) keeps the maxima it was placed with; a change of
// scale turns it into the scene's present placement per axis, p' = offset + (p - offset)
// x factor, in place of placing every row again. That is exact but where the placement
// held a coordinate at the far limit, which lies outside any view anyway.

#include <array>
#include <optional>

#include "state.h"
#include "view/pathGeometry.h"

struct AxisMaxima {
    std::array<double, 3> values{};
    bool operator==(const AxisMaxima& other) const { return values == other.values; }
};

AxisMaxima maximaOf(const VisualizerState& state);

struct Rescale {
    std::array<double, 3> offset{};
    std::array<double, 3> factor{1.0, 1.0, 1.0};
    bool identity() const { return factor == std::array<double, 3>{1.0, 1.0, 1.0}; }
    float apply(std::size_t axis, float placed) const;
};

// From points placed with `from` to points placed with `to`; nothing when no factor does
// it (an axis placed with a maximum of 0 or one not finite: every point was put at the
// axis's offset, and only placing the rows again tells them apart).
std::optional<Rescale> rescaleBetween(const AxisMaxima& from, const AxisMaxima& to);

// bounds (of points placed with a rescale's `from`) as placed with its `to`.
PathBounds rescaled(const PathBounds& bounds, const Rescale& rescale);
