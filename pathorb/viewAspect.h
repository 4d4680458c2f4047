#pragma once

// Width over height of the scene's projection. A window of zero height (minimised)
// counts as 1 pixel high, so the projection stays finite.
double viewAspect(int width, int height);
