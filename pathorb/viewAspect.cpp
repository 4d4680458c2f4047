/*
 * Divides width by height in floating point: 3 by 2 gives 1.5, not 1.
 */
#include "viewAspect.h"

#include <algorithm>

double viewAspect(int width, int height) { return static_cast<double>(width) / std::max(height, 1); }
