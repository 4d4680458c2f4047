#pragma once

// The scene places rows by a placement (spherePlacement.h) made from the table's maxima or
// its box (view/scenePlacement.h), and rows appended to the table can change it. What the
// view built from the table (the trail's vertices, the bounding box) keeps the placement
// it was placed with; a change of placement turns it into the scene's present one per
// axis, p' = offset + (p - offset) x factor + shift, in place of placing every row again.
// That is exact but where the placement held a coordinate at the far limit, which lies
// outside any view anyway.

#include <array>
#include <optional>

#include "spherePlacement.h"
#include "view/pathGeometry.h"

struct Rescale {
    std::array<double, 3> offset{};
    std::array<double, 3> factor{1.0, 1.0, 1.0};
    std::array<double, 3> shift{};
    bool identity() const { return factor == std::array<double, 3>{1.0, 1.0, 1.0} && shift == std::array<double, 3>{}; }
    float apply(std::size_t axis, float placed) const;
};

// From points placed with `from` to points placed with `to`; nothing when no factor does
// it (an axis placed with a divisor of 0 or one not finite: every point was put at the
// axis's offset, and only placing the rows again tells them apart; or an axis that shows
// another coordinate now).
std::optional<Rescale> rescaleBetween(const Placement& from, const Placement& to);

// bounds (of points placed with a rescale's `from`) as placed with its `to`.
PathBounds rescaled(const PathBounds& bounds, const Rescale& rescale);
