#pragma once

#include <string>

// Decimal text of an integer, nothing else (no padding, no grouping).
std::string ofToString(int value);
