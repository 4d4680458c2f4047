#pragma once

// With lines or many vertices from client memory in the frame, the software GL driver
// takes and gives back a few megabytes of the C library's heap every frame; with the
// library's default thresholds that memory goes back to the kernel each time and comes
// back as page faults, which cost such a frame a good share of its time. Kept by the
// heap instead, it is reused. Only a program that draws such things asks this; the first
// call sets the thresholds, later ones do nothing.
void keepDriverBuffersInTheHeap();
