#pragma once

// A column of values a table holds beside its coordinates (a sensor's reading, for colour
// by value): its name as the header names it, in lower case, and one value a row (NaN
// where a row's field is empty).

#include <string>
#include <vector>

struct ValueColumn {
    std::string name;
    std::vector<float> values;
};
