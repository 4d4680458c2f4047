/*
 * Turns a header line, the user's wishes or plain position into the fields that hold x, y, z and
 * the time. headerFields splits the header and parseColumnNames reads the user's names;
 * chooseColumns takes both and tries axis names, then geodetic names, then position. The two
 * searches by name answer with fields, a reason or nothing: a reason ends the choice at once, and
 * only nothing lets the next way be tried. Fields count from 1 throughout, which leaves 0 free to
 * mean none. Nothing is kept between calls, so each answer depends on the arguments alone.
 */
#include "loading/pointColumns.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr const char* kAxisWords[] = {"x", "y", "z"};
// Indexed by slot, in the order of ColumnNames::names: the first three are the axis numbers 0 to 2
// and the last is kTimeSlot. Reordering one without the others would put a user's name on the
// wrong column.
constexpr const char* kSlotNames[] = {"x", "y", "z", "t"};
constexpr std::size_t kTimeSlot = 3;
constexpr const char* kTimeNames[] = {"t", "time", "timestamp", "seconds", "sec", "secs"};
// Fewer words than kTimeNames, since these also match as the first word of a longer name:
// "time_ms" is a time, but "t_max" and "sec_count" are not.
constexpr const char* kTimeFirstWords[] = {"time", "timestamp"};
constexpr const char* kWordSeparators = " _.:-/";

// Line ends are not blanks here, so a carriage return left on a header line would stay part of its
// last name; lines must come without their ends.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Takes off one pair of quotes and the blanks inside it. The length test keeps a lone quote
// character from counting as both the opening and the closing one.
std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return trimmed(text.substr(1, text.size() - 2));
    return text;
}

std::string lowered(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The name as compared: lower case, without a unit in brackets or parentheses at its end.
std::string bareName(const std::string& field) {
    std::string name = lowered(field);
    if (!name.empty() && (name.back() == ']' || name.back() == ')')) {
        const char opening = name.back() == ']' ? '[' : '(';
        const std::size_t at = name.rfind(opening);
        // A name that is nothing but a bracketed word, as "[m]", is kept whole, since cutting at 0
        // would leave an empty name. Only the last bracket goes: "pos_x (raw) [mm]" becomes "pos_x
        // (raw)".
        if (at != std::string::npos && at != 0) name = trimmed(name.substr(0, at));
    }
    return name;
}

template <std::size_t N>
bool isOneOf(const std::string& word, const char* const (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

// The axis a name stands for (0 to 2) and what comes before its axis word.
struct AxisName {
    std::size_t axis;
    std::string prefix;
};

// Expects a name already through bareName. "pos_x" is cut at its last separator into the word "x"
// and the prefix "pos_", separator included, so "pos_x" and "pos.y" do not share a prefix. A name
// without a separator must be the axis word itself: "max" is no axis.
std::optional<AxisName> axisOf(const std::string& bare) {
    const std::size_t cut = bare.find_last_of(kWordSeparators);
    const std::string last = cut == std::string::npos ? bare : bare.substr(cut + 1);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (last == kAxisWords[axis]) return AxisName{axis, cut == std::string::npos ? "" : bare.substr(0, cut + 1)};
    }
    return std::nullopt;
}

bool isTimeName(const std::string& bare) {
    if (isOneOf(bare, kTimeNames)) return true;
    const std::size_t cut = bare.find_first_of(kWordSeparators);
    return cut != std::string::npos && isOneOf(bare.substr(0, cut), kTimeFirstWords);
}

// Equal to the 0 that ChosenColumns::timeField uses for no time column, so results of the searches
// can be stored there as they are.
constexpr std::size_t kNone = 0;

// The field (from 1) the user's name names, or kNone.
std::size_t fieldNamed(const std::vector<std::string>& header, const std::string& wanted) {
    const std::string bare = bareName(trimmed(wanted));
    // The leftmost match wins when a name occurs more than once.
    for (std::size_t index = 0; index < header.size(); ++index) {
        if (bareName(header[index]) == bare || lowered(header[index]) == lowered(trimmed(wanted))) return index + 1;
    }
    return kNone;
}

// x, y and z by their names: a triple without a prefix, else the first x whose y and z
// share its prefix. Fields of axes the user named are given; nothing when the header
// names no axis; the reason when it names some but no whole triple.
std::variant<std::array<std::size_t, 3>, std::string, std::monostate> axesByName(const std::vector<std::string>& header,
                                                                                 std::array<std::size_t, 3> given) {
    // Runs parallel to the header: entry i belongs to field i + 1, and names that are no axis hold
    // nothing, so that the numbering stays right.
    std::vector<std::optional<AxisName>> axes;
    for (const std::string& field : header) axes.push_back(axisOf(bareName(field)));
    const auto fieldOf = [&](std::size_t axis, const std::string& prefix) -> std::size_t {
        // A field the user named fits every prefix. With z given as field 5, a header with "pos_x"
        // and "pos_y" makes a whole triple under "pos_" without any "pos_z".
        if (given[axis] != kNone) return given[axis];
        for (std::size_t index = 0; index < axes.size(); ++index) {
            if (axes[index] && axes[index]->axis == axis && axes[index]->prefix == prefix) return index + 1;
        }
        return kNone;
    };
    const auto tripleOf = [&](const std::string& prefix) -> std::optional<std::array<std::size_t, 3>> {
        const std::array<std::size_t, 3> triple{fieldOf(0, prefix), fieldOf(1, prefix), fieldOf(2, prefix)};
        if (std::find(triple.begin(), triple.end(), kNone) != triple.end()) return std::nullopt;
        return triple;
    };
    // When the user named all three axes this returns them whatever the header calls its other
    // columns.
    if (const auto plain = tripleOf("")) return *plain;
    // A given axis counts as a named one, so naming only x in a header without axis names ends in
    // a reason below and does not fall back to position, where the user's choice would be lost.
    bool anyAxis = std::any_of(given.begin(), given.end(), [](std::size_t field) { return field != kNone; });
    // Prefixes are tried in header order, whichever axis carries them first. For "a_x,b_x,b_y,b_z"
    // the prefix "a_" lacks y and z, then "b_" gives fields 2, 3 and 4.
    for (const std::optional<AxisName>& axis : axes) {
        if (!axis) continue;
        anyAxis = true;
        if (const auto triple = tripleOf(axis->prefix)) return *triple;
    }
    if (!anyAxis) return std::monostate{};
    // Tells two failures apart: an axis found under no prefix at all ("x,y,speed" has no z) is
    // named here, while "a_x,b_y,c_z" has each axis and falls through to the reason about unshared
    // names.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (fieldOf(axis, "") == kNone &&
            std::none_of(axes.begin(), axes.end(), [&](const auto& named) { return named && named->axis == axis; })) {
            return std::string("the header names no ") + kSlotNames[axis] + " column (" + kSlotNames[axis] +
                   ", or a name ending in it as pos_" + kSlotNames[axis] + " or " + kSlotNames[axis] +
                   " [m]; --columns names one)";
        }
    }
    return std::string("the header's x, y and z columns do not share a name (as pos_x, pos_y, pos_z)");
}

std::size_t timeByName(const std::vector<std::string>& header) {
    for (std::size_t index = 0; index < header.size(); ++index) {
        if (isTimeName(bareName(header[index]))) return index + 1;
    }
    return kNone;
}

constexpr const char* kLatitudeNames[] = {"lat", "latitude"};
constexpr const char* kLongitudeNames[] = {"lon", "lng", "long", "longitude"};
constexpr const char* kHeightNames[] = {"alt", "ele", "elevation", "altitude"};
constexpr const char* kGeodeticNames[] = {"lat", "lon", "alt"};

// Matches the whole name or its last word, so "gps_lat" is a latitude. Unlike the axes, the words
// before it are not compared: the leftmost match is taken for each of the three.
template <std::size_t N>
std::size_t fieldOfGeodetic(const std::vector<std::string>& header, const char* const (&names)[N]) {
    for (std::size_t index = 0; index < header.size(); ++index) {
        const std::string bare = bareName(header[index]);
        const std::size_t cut = bare.find_last_of(kWordSeparators);
        if (isOneOf(bare, names) || (cut != std::string::npos && isOneOf(bare.substr(cut + 1), names)))
            return index + 1;
    }
    return kNone;
}

// Latitude, longitude and height by their names; nothing when the header names neither
// latitude nor longitude, the reason when it names some but not all.
std::variant<std::array<std::size_t, 3>, std::string, std::monostate> geodeticByName(
    const std::vector<std::string>& header) {
    const std::array<std::size_t, 3> fields{fieldOfGeodetic(header, kLatitudeNames),
                                            fieldOfGeodetic(header, kLongitudeNames),
                                            fieldOfGeodetic(header, kHeightNames)};
    // A height alone does not make a header geodetic: one with only "altitude" gives nothing, and
    // the caller goes on to position.
    if (fields[0] == kNone && fields[1] == kNone) return std::monostate{};
    if (fields[0] == kNone) return std::string("the header names a longitude but no latitude column (lat, latitude)");
    if (fields[1] == kNone)
        return std::string("the header names a latitude but no longitude column (lon, lng, long, longitude)");
    if (fields[2] == kNone)
        return std::string(
            "the header names latitude and longitude but no height column (alt, ele, elevation, "
            "altitude)");
    return fields;
}

// Hands out fields in order and steps over the time's. With the time in field 2 the axes get 1, 3
// and 4; with 4 or 0 they get 1, 2 and 3. One check per axis is enough, as only one field is
// skipped.
std::array<std::size_t, 3> axesByPosition(std::size_t timeField) {
    std::array<std::size_t, 3> axes{};
    std::size_t field = 1;
    for (std::size_t& axis : axes) {
        if (field == timeField) ++field;
        axis = field++;
    }
    return axes;
}

std::string describe(const ChosenColumns& chosen) {
    // Needs a field of at least 1. Fields chosen by position can lie past the header's end, so
    // "a,b,c" with time column 4 is described as "x=a,y=b,z=c,t=column 4".
    const auto nameOf = [&](std::size_t field) {
        return field <= chosen.header.size() ? chosen.header[field - 1] : "column " + std::to_string(field);
    };
    std::string text;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const char* slot = chosen.geodetic ? kGeodeticNames[axis] : kSlotNames[axis];
        text += std::string(axis ? "," : "") + slot + "=" + nameOf(chosen.axisFields[axis]);
    }
    if (chosen.timeField != kNone) text += ",t=" + nameOf(chosen.timeField);
    return text;
}

// Must run once axisFields and timeField are settled, since it leaves those out. Fields without a
// name are skipped, and of names equal in lower case the first is kept. Units stay in the name
// here, as in "speed [m/s]".
std::vector<std::pair<std::string, std::size_t>> valueColumnsOf(const ChosenColumns& chosen) {
    std::vector<std::pair<std::string, std::size_t>> values;
    for (std::size_t field = 1; field <= chosen.header.size(); ++field) {
        const std::string name = lowered(chosen.header[field - 1]);
        const bool read =
            std::find(chosen.axisFields.begin(), chosen.axisFields.end(), field) != chosen.axisFields.end() ||
            field == chosen.timeField;
        const bool seen =
            std::any_of(values.begin(), values.end(), [&](const auto& value) { return value.first == name; });
        if (!name.empty() && !read && !seen) values.emplace_back(name, field);
    }
    return values;
}

// The unit the time column's name gives: in brackets or parentheses at its end, or its
// last word.
double unitOfName(const std::string& field) {
    const std::string name = lowered(field);
    std::string unit;
    if (!name.empty() && (name.back() == ']' || name.back() == ')')) {
        const std::size_t at = name.rfind(name.back() == ']' ? '[' : '(');
        // For "time [msec]" the bracket is at 5 of 11 characters, so 11 - 5 - 2 = 4 characters
        // from 6 on give "msec". The 2 stands for the two brackets.
        if (at != std::string::npos) unit = trimmed(name.substr(at + 1, name.size() - at - 2));
    } else {
        const std::size_t cut = name.find_last_of(kWordSeparators);
        if (cut != std::string::npos) unit = name.substr(cut + 1);
    }
    // A last word that is no unit, as in "time_stamp", and a name of a single word both come out
    // as seconds.
    return secondsPerUnit(unit).value_or(1.0);
}

std::string noColumnNamed(std::size_t slot, const std::string& name) {
    return std::string("the header names no column \"") + name + "\" (" + kSlotNames[slot] + "=" + name + ")";
}

}  // namespace

std::optional<double> secondsPerUnit(const std::string& unit) {
    struct Unit {
        const char* name;
        double seconds;
    };
    // Compared exactly, so callers must pass lower case; unitOfName lowers its text first. The
    // escaped bytes are the micro sign in UTF-8.
    static const Unit kUnits[] = {
        {"s", 1},       {"sec", 1},          {"secs", 1},          {"second", 1},          {"seconds", 1},
        {"ms", 1e-3},   {"msec", 1e-3},      {"millis", 1e-3},     {"milliseconds", 1e-3}, {"us", 1e-6},
        {"usec", 1e-6}, {"\xc2\xb5s", 1e-6}, {"micros", 1e-6},     {"microseconds", 1e-6}, {"ns", 1e-9},
        {"nsec", 1e-9}, {"nanos", 1e-9},     {"nanoseconds", 1e-9}};
    for (const Unit& known : kUnits) {
        if (unit == known.name) return known.seconds;
    }
    return std::nullopt;
}

bool ColumnNames::any() const {
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
}

std::string ColumnNames::text() const {
    std::string text;
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        if (names[slot].empty()) continue;
        // The comma depends on what is already written, not on the slot, so leaving out x does not
        // start the text with one. The order is x, y, z, t, however the user gave them.
        text += std::string(text.empty() ? "" : ",") + kSlotNames[slot] + "=" + names[slot];
    }
    return text;
}

std::variant<ColumnNames, std::string> parseColumnNames(const std::string& text) {
    ColumnNames parsed;
    if (trimmed(text).empty()) return parsed;
    std::size_t start = 0;
    // The test is <= so that a trailing comma is seen: after "x=a," start equals the size, the
    // last entry is empty, and the text is refused. Without a trailing comma start ends one past
    // the size and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = trimmed(text.substr(start, end - start));
        // The first "=" divides the entry, so a column's name may itself hold one. It cannot hold
        // a comma, as entries are split there first.
        const std::size_t equals = entry.find('=');
        const std::string key = equals == std::string::npos ? entry : lowered(trimmed(entry.substr(0, equals)));
        const auto slot = static_cast<std::size_t>(
            std::find_if(std::begin(kSlotNames), std::end(kSlotNames), [&](const char* name) { return key == name; }) -
            std::begin(kSlotNames));
        if (equals == std::string::npos || slot == std::size(kSlotNames)) return std::string(kColumnNamesForm);
        const std::string name = trimmed(entry.substr(equals + 1));
        // Refuses an empty name and a slot named twice; the slot's own text shows whether it was
        // taken before.
        if (name.empty() || !parsed.names[static_cast<std::size_t>(slot)].empty()) return std::string(kColumnNamesForm);
        parsed.names[static_cast<std::size_t>(slot)] = name;
        start = end + 1;
    }
    return parsed;
}

// Empty fields must keep their place so that the numbers agree with the data lines: "a,,b" gives
// three fields and "a,b," ends with an empty third. With ' ' a run of blanks, tabs among them,
// counts as one separator, and blanks at either end make no field. An empty line gives one empty
// field, or none with ' '.
std::vector<std::string> headerFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        if (separator == ' ') {
            while (start < line.size() && isBlank(line[start])) ++start;
            if (start == line.size()) break;
            end = start;
            while (end < line.size() && !isBlank(line[end])) ++end;
        } else {
            end = line.find(separator, start);
            if (end == std::string::npos) end = line.size();
        }
        fields.push_back(unquoted(trimmed(line.substr(start, end - start))));
        if (end >= line.size()) break;
        start = end + 1;
    }
    return fields;
}

std::variant<ChosenColumns, std::string> chooseColumns(const std::vector<std::string>* header,
                                                       const ColumnRequest& request) {
    ChosenColumns chosen;
    // A negative setting becomes 0, none; converted directly to the unsigned type it would be a
    // huge field number.
    const std::size_t settingTime = static_cast<std::size_t>(std::max(request.timeColumn, 0));
    if (!header) {
        if (request.names.any()) return "the file has no header to name its columns (" + request.names.text() + ")";
        chosen.timeField = settingTime;
        chosen.axisFields = axesByPosition(chosen.timeField);
        if (!request.timeUnit.empty()) chosen.secondsPerTimeUnit = secondsPerUnit(request.timeUnit).value_or(1.0);
        return chosen;
    }
    // Stored before anything else is chosen because describe and valueColumnsOf read the header
    // from chosen.
    chosen.header = *header;
    std::array<std::size_t, 4> given{};
    for (std::size_t slot = 0; slot < given.size(); ++slot) {
        const std::string& name = request.names.names[slot];
        if (name.empty()) continue;
        given[slot] = fieldNamed(*header, name);
        if (given[slot] == kNone) return noColumnNamed(slot, name);
    }
    // A header with some axis names but no whole triple is refused here, even if it also names a
    // latitude and longitude. Getting nothing back means that neither the header nor the user
    // named an axis, so no axis choice of the user's can be lost in the steps below.
    auto axes = axesByName(*header, {given[0], given[1], given[2]});
    if (const auto* why = std::get_if<std::string>(&axes)) return *why;
    if (std::holds_alternative<std::monostate>(axes)) {
        axes = geodeticByName(*header);
        if (const auto* why = std::get_if<std::string>(&axes)) return *why;
        chosen.geodetic = std::holds_alternative<std::array<std::size_t, 3>>(axes);
    }
    if (const auto* fields = std::get_if<std::array<std::size_t, 3>>(&axes)) {
        chosen.byName = true;
        chosen.axisFields = *fields;
        chosen.timeField = given[kTimeSlot] != kNone ? given[kTimeSlot] : timeByName(*header);
        // The default time column is left out here, as it may be other data: in "x,y,z,speed" the
        // default of 4 would read speeds as times. Only a setting the user gave is followed.
        if (chosen.timeField == kNone && request.timeColumnGiven) chosen.timeField = settingTime;
    } else {
        chosen.timeField = given[kTimeSlot] != kNone ? given[kTimeSlot] : settingTime;
        chosen.axisFields = axesByPosition(chosen.timeField);
    }
    // Catches a user giving one column two roles, as "x=a,t=a", or a time column setting that
    // falls on an axis found by name. Without a time column the field is 0, which equals no axis
    // field.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (chosen.axisFields[axis] == chosen.timeField) {
            return std::string("column ") + std::to_string(chosen.timeField) + " cannot be both " + kSlotNames[axis] +
                   " and the time";
        }
    }
    chosen.described = describe(chosen);
    // The time field may lie past the header's end, where there is no name to take a unit from;
    // the factor then stays 1.0.
    if (chosen.timeField != kNone && chosen.timeField <= header->size())
        chosen.secondsPerTimeUnit = unitOfName((*header)[chosen.timeField - 1]);
    // Comes after the unit from the name so that the user's unit wins over it.
    if (!request.timeUnit.empty()) chosen.secondsPerTimeUnit = secondsPerUnit(request.timeUnit).value_or(1.0);
    if (chosen.byName && request.keepValueColumns) chosen.values = valueColumnsOf(chosen);
    return chosen;
}
