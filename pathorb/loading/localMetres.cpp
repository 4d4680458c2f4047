/*
 * Turns latitude, longitude and height into metres around the first row that is no gap, in two
 * passes: the first only checks, so a refusal leaves the table unchanged, and the second
 * overwrites the rows in place.
 */
#include "loading/localMetres.h"

#include <algorithm>
#include <cstdio>

#include "eastNorthUp.h"

std::optional<std::string> placeInLocalMetres(ParsedPointFile& table) {
    std::vector<PointRow>& rows = table.rows;
    for (const PointRow& row : rows) {
        if (isGapRow(row) || isGeographic(row[1], row[2])) continue;
        char text[128];
        std::snprintf(text, sizeof text, "row %.0f: latitude %g and longitude %g are no place on the earth", row[0],
                      row[1], row[2]);
        return std::string(text);
    }
    const auto first = std::find_if(rows.begin(), rows.end(), [](const PointRow& row) { return !isGapRow(row); });
    // A table of gaps alone has no origin and succeeds with its maxima as they were.
    if (first == rows.end()) return std::nullopt;
    const EastNorthUp origin((*first)[1], (*first)[2], (*first)[3]);
    std::array<double, 3> maxima{};
    bool noted = false;
    for (PointRow& row : rows) {
        if (isGapRow(row)) continue;
        // Taken whole before the loop below overwrites the fields it is computed from.
        const std::array<double, 3> placed = origin.of(row[1], row[2], row[3]);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            row[axis + 1] = placed[axis];
            if (!noted || placed[axis] > maxima[axis]) maxima[axis] = placed[axis];
        }
        noted = true;
    }
    table.maxX = maxima[0];
    table.maxY = maxima[1];
    table.maxZ = maxima[2];
    return std::nullopt;
}
