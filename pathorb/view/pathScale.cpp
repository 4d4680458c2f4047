#include "view/pathScale.h"

#include <cmath>
#include <utility>

float Rescale::apply(std::size_t axis, float placed) const {
    return static_cast<float>(offset[axis] + (placed - offset[axis]) * factor[axis] + shift[axis]);
}

// A point placed at w = (v - c) / d x s + o by `from` is at v = (w - o) / s x d + c, which
// `to` places at o + (w - o) x (d / d') (s' / s) + (c - c') / d' x s' + o' - o.
std::optional<Rescale> rescaleBetween(const Placement& from, const Placement& to) {
    Rescale rescale;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const AxisPlacement& was = from.axes[axis];
        const AxisPlacement& now = to.axes[axis];
        rescale.offset[axis] = was.offset;
        if (was == now) continue;
        if (was.coordinate != now.coordinate) return std::nullopt;
        const double factor = was.divisor / now.divisor * (now.span / was.span);
        const double shift = (was.centre - now.centre) / now.divisor * now.span + now.offset - was.offset;
        if (was.divisor == 0.0 || !std::isfinite(was.divisor) || !std::isfinite(factor) || factor == 0.0 ||
            !std::isfinite(shift)) {
            return std::nullopt;
        }
        rescale.factor[axis] = factor;
        rescale.shift[axis] = shift;
    }
    return rescale;
}

PathBounds rescaled(const PathBounds& bounds, const Rescale& rescale) {
    PathBounds shown = bounds;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        shown.lowest[axis] = rescale.apply(axis, bounds.lowest[axis]);
        shown.highest[axis] = rescale.apply(axis, bounds.highest[axis]);
        // A factor below 0 (a maximum gone from negative to positive) turns the axis over.
        if (shown.lowest[axis] > shown.highest[axis]) std::swap(shown.lowest[axis], shown.highest[axis]);
    }
    return shown;
}
