/*
 * Carries points placed with one set of axis maxima over to another by a factor per axis, or
 * reports that no factor will do.
 */
#include "view/pathScale.h"

#include <cmath>
#include <utility>

#include "geometry.h"

namespace {

constexpr std::array<double, 3> kAxisOffsets = {kPathXOffset, 0.0, 0.0};

}  // namespace

AxisMaxima maximaOf(const VisualizerState& state) { return {{state.maxX, state.maxY, state.maxZ}}; }

float Rescale::apply(std::size_t axis, float placed) const {
    // With offset 2 and factor 0.5, a coordinate of 6 becomes 4.
    return static_cast<float>(offset[axis] + (placed - offset[axis]) * factor[axis]);
}

std::optional<Rescale> rescaleBetween(const AxisMaxima& from, const AxisMaxima& to) {
    Rescale rescale;
    rescale.offset = kAxisOffsets;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double was = from.values[axis];
        const double now = to.values[axis];
        // An unchanged maximum, even 0, keeps factor 1 and so passes the checks below.
        if (was == now) continue;
        const double factor = was / now;
        // A maximum raised from 10 to 20 gives 0.5. A new maximum of 0 makes the factor infinite
        // and an infinite one makes it 0, so both are refused.
        if (was == 0.0 || !std::isfinite(was) || !std::isfinite(factor) || factor == 0.0) return std::nullopt;
        rescale.factor[axis] = factor;
    }
    return rescale;
}

PathBounds rescaled(const PathBounds& bounds, const Rescale& rescale) {
    PathBounds shown = bounds;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        shown.lowest[axis] = rescale.apply(axis, bounds.lowest[axis]);
        shown.highest[axis] = rescale.apply(axis, bounds.highest[axis]);
        // A maximum that went from negative to positive turns the axis over.
        if (shown.lowest[axis] > shown.highest[axis]) std::swap(shown.lowest[axis], shown.highest[axis]);
    }
    return shown;
}
