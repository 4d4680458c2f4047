#pragma once

// Which fields of a named point file hold x, y, z and the time, chosen from its header
// by name or by the user's names for them, or by position in a file without one.
//
// A header's name is compared trimmed, without quotes, in lower case and without a unit
// in brackets or parentheses at its end ("X [m]" is "x"). Its words are split at
// spaces, "_", ".", ":", "-" and "/".
//   - An axis is a name that is "x", "y" or "z" or ends in that word ("pos_x",
//     "position.x", "LASI:X"); x, y and z share what comes before that word. Names
//     without anything before it win; else the first x whose y and z follow it (a
//     capture export's first marker).
//   - The time is "t", "time", "timestamp", "seconds", "sec" or "secs", or a name whose
//     first word is "time" or "timestamp" ("Time [msec]", "timestamp_ns"). Its unit is
//     the user's (--time-unit), else what its name's unit in brackets or last word says
//     ("msec", "ms", "us", "ns"), else seconds.
// The user's names (--columns, /pathorb/columns) are compared the same way, and each
// must name a column of the header. A header that names no axis is read by position,
// as a file without one.
//
// A header that names no axis but latitude ("lat", "latitude"), longitude ("lon", "lng",
// "long", "longitude") and height ("alt", "ele", "elevation", "altitude"), each alone or
// as a name's last word, is read as geodetic coordinates.
//
// Value columns, when asked for, are the other columns a header chosen by name names.
//
// By position x, y and z are the first three fields that are not the time column; the
// time column is the time column setting (--time-column, /pathorb/time-column; 4 by
// default). With a header whose columns are chosen by name it is the time's name, else
// the setting only when the user gave one.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "timeColumn.h"

// The user's names for x, y, z and the time ("": chosen from the header).
struct ColumnNames {
    std::array<std::string, 4> names;
    bool any() const;
    // As --columns takes them: "x=east,y=north".
    std::string text() const;
};

constexpr const char* kColumnNamesForm =
    "the columns are named as x=NAME,y=NAME,z=NAME,t=NAME (any of them, in any order)";

// "x=east,y=north,z=up,t=stamp" (any of the four, "" for none) into names, or why not.
std::variant<ColumnNames, std::string> parseColumnNames(const std::string& text);

// What a named load asks of the columns: its home is the loader's settings
// (backgroundLoads.h), set by the options and commands.
struct ColumnRequest {
    ColumnNames names;
    int timeColumn = kDefaultTimeColumn;  // from 1; 0: none
    bool timeColumnGiven = false;
    // The header's other named columns are read as value columns (a named path's colour
    // by value); else they are not looked at.
    bool keepValueColumns = false;
    // The unit of the time column's numbers ("s", "ms", "us" or "ns"); "": the unit its
    // header's name gives ("Time [msec]", "timestamp_ns"), else seconds.
    std::string timeUnit;
};

constexpr const char* kTimeUnitChoices =
    "the time unit is \"s\", \"ms\", \"us\" or \"ns\" (\"\": by the column's name)";
// Seconds in one of the unit named ("s", "sec", "ms", "msec", "us", "usec", "µs", "ns",
// "nsec" and their long names); nothing for another word.
std::optional<double> secondsPerUnit(const std::string& unit);

// Where a file's x, y, z and time are.
struct ChosenColumns {
    std::array<std::size_t, 3> axisFields{1, 2, 3};  // fields from 1
    std::size_t timeField = 0;                       // 0: none
    double secondsPerTimeUnit = 1.0;                 // of the time column's numbers
    // Chosen by name: each separator ends a field (an empty one keeps its place).
    bool byName = false;
    // axisFields hold latitude, longitude (degrees) and height (metres above the
    // ellipsoid), to be placed in local metres (loading/localMetres.h).
    bool geodetic = false;
    // The header's fields as it has them, trimmed (empty without a header).
    std::vector<std::string> header;
    // "x=NAME,y=NAME,z=NAME[,t=NAME]" as the header names them ("lat=", "lon=", "alt="
    // for geodetic ones); "" without a header.
    std::string described;
    // With keepValueColumns and columns by name: the header's other named columns (their
    // names in lower case, each once) and their fields.
    std::vector<std::pair<std::string, std::size_t>> values;
};

// The header's fields split at the separator (' ': runs of blanks), trimmed, quotes off.
std::vector<std::string> headerFields(const std::string& line, char separator);

// The columns of a file with the header given (nullptr: none), or why the request
// cannot be met.
std::variant<ChosenColumns, std::string> chooseColumns(const std::vector<std::string>* header,
                                                       const ColumnRequest& request);
