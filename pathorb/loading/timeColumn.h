#pragma once

// The time column's rules live with the point-file reader, in the core.
#include "../timeColumn.h"
