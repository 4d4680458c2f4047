#pragma once

// Geodetic rows (latitude and longitude in degrees, height in metres above the WGS84
// ellipsoid, as GPS logs hold them) placed in local east-north-up metres around the
// table's first point (eastNorthUp.h): x east, y north, z up. Gap rows
// stay gaps; the maxima are noted again by the loader's rule over the rows placed.

#include <optional>
#include <string>

#include "pointFileParse.h"

// Why the rows cannot be placed (a latitude and longitude that are no place, by
// isGeographic), naming the row; nothing once they are.
std::optional<std::string> placeInLocalMetres(ParsedPointFile& table);
