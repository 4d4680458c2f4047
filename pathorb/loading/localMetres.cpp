#include "loading/localMetres.h"

#include <GeographicLib/LocalCartesian.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kLargestLatitude = 90.0;
constexpr double kLargestLongitude = 180.0;

std::string beyond(std::size_t row, const char* what, double degrees, double largest) {
    char text[96];
    std::snprintf(text, sizeof text, "row %zu: %s %g lies beyond %g degrees", row, what, degrees, largest);
    return text;
}

}  // namespace

std::optional<std::string> placeInLocalMetres(ParsedPointFile& table) {
    std::vector<PointRow>& rows = table.rows;
    for (const PointRow& row : rows) {
        if (isGapRow(row)) continue;
        const auto number = static_cast<std::size_t>(row[0]);
        if (!(std::fabs(row[1]) <= kLargestLatitude)) return beyond(number, "latitude", row[1], kLargestLatitude);
        if (!(std::fabs(row[2]) <= kLargestLongitude)) return beyond(number, "longitude", row[2], kLargestLongitude);
    }
    const auto first = std::find_if(rows.begin(), rows.end(), [](const PointRow& row) { return !isGapRow(row); });
    if (first == rows.end()) return std::nullopt;
    const GeographicLib::LocalCartesian origin((*first)[1], (*first)[2], (*first)[3]);
    std::array<double, 3> maxima{};
    bool noted = false;
    for (PointRow& row : rows) {
        if (isGapRow(row)) continue;
        double east = 0.0;
        double north = 0.0;
        double up = 0.0;
        origin.Forward(row[1], row[2], row[3], east, north, up);
        row[1] = east;
        row[2] = north;
        row[3] = up;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (!noted || row[axis + 1] > maxima[axis]) maxima[axis] = row[axis + 1];
        }
        noted = true;
    }
    table.maxX = maxima[0];
    table.maxY = maxima[1];
    table.maxZ = maxima[2];
    return std::nullopt;
}
