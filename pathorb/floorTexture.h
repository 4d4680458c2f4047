#pragma once

#include "checker.h"

// Puts image in the default texture, as the floor is drawn with it: the visualizer binds
// no texture object of its own.
void uploadFloorTexture(const CheckerImage& image);
