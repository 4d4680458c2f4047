/*
 * Chooses how table rows become scene positions and keeps the box of finite values that the choice
 * may need. The up axis is first turned into a source coordinate and direction for each world
 * axis; one of two rules then gives each axis a centre, divisor, span and offset, used as (value -
 * centre) / divisor x span + offset. The core rule reads only the maxima and the fit rule only the
 * box, so a caller needs to fill in just the one its rule uses. TableBox carries its box from call
 * to call, reading appended rows alone until the table is loaded anew or loses rows.
 */
#include "view/scenePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry.h"

namespace {

// Indexed by the enum's value, so the order must stay that of PlacementRule; kUpNames follows
// UpAxis in the same way.
constexpr std::array<const char*, 2> kRuleNames = {"core", "fit"};
constexpr std::array<const char*, 2> kUpNames = {"y", "z"};

// The box the core places its rows in: lowest corner and size on each world axis.
constexpr std::array<double, 3> kSceneLowest = {kPathXOffset, 0.0, 0.0};
constexpr std::array<double, 3> kSceneSize = {kPathXSpan, kPathYSpan, kPathZSpan};

// For each world axis, the row's coordinate it shows and whether it runs backwards.
struct AxisSource {
    // 0, 1 or 2 for x, y or z: one less than the value's index in a PointRow.
    int coordinate;
    bool reversed;
};

std::array<AxisSource, 3> sourcesFor(UpAxis up) {
    // Swapping y and z alone would mirror the path; running one of them backwards as well makes it
    // a rotation.
    if (up == UpAxis::z) return {{{0, false}, {2, false}, {1, true}}};
    return {{{0, false}, {1, false}, {2, false}}};
}

Placement coreRule(const std::array<AxisSource, 3>& sources, const std::array<double, 3>& maxima) {
    Placement placement;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const AxisSource source = sources[axis];
        const double size = kSceneSize[axis];
        // A reversed axis starts at the box's far end and has a negative span: with a size of 6
        // and a maximum of 10, the value 5 lands at 5 / 10 x -6 + 6 = 3.
        placement.axes[axis] = {source.coordinate, 0.0, maxima[static_cast<std::size_t>(source.coordinate)],
                                source.reversed ? -size : size, kSceneLowest[axis] + (source.reversed ? size : 0.0)};
    }
    return placement;
}

// One divisor for every axis: the rows' largest extent measured in the scene box's sizes.
Placement fitRule(const std::array<AxisSource, 3>& sources, const DataBox& box) {
    // Stays 0 when no axis has any extent, as with a single row.
    double divisor = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto coordinate = static_cast<std::size_t>(sources[axis].coordinate);
        if (box.empty[coordinate]) continue;
        const double extent = box.highest[coordinate] - box.lowest[coordinate];
        // The tightest axis decides: extents of 8, 2 and 6 in sizes of 4, 2 and 6 give 2, 1 and 1,
        // so all are divided by 2 and x just fills its side. An extent that overflows to infinity
        // is passed over.
        if (std::isfinite(extent)) divisor = std::max(divisor, extent / kSceneSize[axis]);
    }
    Placement placement;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const AxisSource source = sources[axis];
        const auto coordinate = static_cast<std::size_t>(source.coordinate);
        // Halfway without overflowing, for coordinates near the largest doubles.
        const double centre = box.empty[coordinate] ? 0.0 : box.lowest[coordinate] / 2 + box.highest[coordinate] / 2;
        // The span is only a sign, since the divisor already holds the scale. Turning about the
        // centre leaves the offset in the middle for either direction.
        placement.axes[axis] = {source.coordinate, centre, divisor, source.reversed ? -1.0 : 1.0,
                                kSceneLowest[axis] + kSceneSize[axis] / 2};
    }
    return placement;
}

}  // namespace

const char* placementRuleName(PlacementRule rule) { return kRuleNames[static_cast<std::size_t>(rule)]; }

std::optional<PlacementRule> placementRuleNamed(const std::string& name) {
    for (std::size_t index = 0; index < kRuleNames.size(); ++index) {
        if (name == kRuleNames[index]) return static_cast<PlacementRule>(index);
    }
    return std::nullopt;
}

const char* upAxisName(UpAxis up) { return kUpNames[static_cast<std::size_t>(up)]; }

std::optional<UpAxis> upAxisNamed(const std::string& name) {
    for (std::size_t index = 0; index < kUpNames.size(); ++index) {
        if (name == kUpNames[index]) return static_cast<UpAxis>(index);
    }
    return std::nullopt;
}

void DataBox::grow(const PointRow& row) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double value = row[axis + 1];
        // Checked per coordinate, so a row with one value missing still counts on its other axes.
        if (!std::isfinite(value)) continue;
        lowest[axis] = empty[axis] ? value : std::min(lowest[axis], value);
        highest[axis] = empty[axis] ? value : std::max(highest[axis], value);
        empty[axis] = false;
    }
}

void DataBox::grow(const DataBox& other) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // An empty axis holds zeros that are no data and would stretch the box to the origin.
        if (other.empty[axis]) continue;
        lowest[axis] = empty[axis] ? other.lowest[axis] : std::min(lowest[axis], other.lowest[axis]);
        highest[axis] = empty[axis] ? other.highest[axis] : std::max(highest[axis], other.highest[axis]);
        empty[axis] = false;
    }
}

bool DataBox::operator==(const DataBox& other) const {
    return lowest == other.lowest && highest == other.highest && empty == other.empty;
}

DataBox boxOfRows(const std::vector<PointRow>& rows) {
    DataBox box;
    for (const PointRow& row : rows) box.grow(row);
    return box;
}

Placement scenePlacement(const PlacementInputs& inputs) {
    const std::array<AxisSource, 3> sources = sourcesFor(inputs.up);
    return inputs.rule == PlacementRule::fit ? fitRule(sources, inputs.box) : coreRule(sources, inputs.maxima);
}

bool coreCrowdsRows(const DataBox& box, const std::array<double, 3>& maxima) {
    // Two opposite corners are enough, as the rows lie between them on each axis.
    const Placement core = corePlacement(maxima[0], maxima[1], maxima[2]);
    const SpherePosition a = place({0.0, box.lowest[0], box.lowest[1], box.lowest[2]}, core);
    const SpherePosition b = place({0.0, box.highest[0], box.highest[1], box.highest[2]}, core);
    const double width = 2 * kSphereRadius;
    bool spread = false;
    for (std::size_t axis = 0; axis < 3; ++axis) spread |= !box.empty[axis] && box.highest[axis] > box.lowest[axis];
    // For example, x values of 1000 and 1001 with a maximum of 1001 end up only 4 / 1001 apart,
    // about 0.004.
    return spread && std::abs(a.x - b.x) < width && std::abs(a.y - b.y) < width && std::abs(a.z - b.z) < width;
}

std::string crowdedRowsHint(const std::string& file) {
    return file +
           ": each axis placed by its largest value puts every row within a sphere's width; --placement fit shows "
           "them in true proportions";
}

const DataBox& TableBox::of(const VisualizerState& state) {
    const std::vector<PointRow>& table = state.pointTable;
    // A box can't shrink, and rows that went may have held its extremes, so it starts afresh. The
    // first call does too, as builtFor is still unset.
    if (builtFor != state.tableLoads || droppedSeen != state.rowsDropped || table.size() < rows) {
        box = DataBox{};
        rows = 0;
        builtFor = state.tableLoads;
        droppedSeen = state.rowsDropped;
    }
    for (; rows < table.size(); ++rows) box.grow(table[rows]);
    return box;
}
