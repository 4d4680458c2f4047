/*
 * Sets two malloc thresholds once: smaller requests avoid mmap, and the heap's free top is trimmed
 * only past 64 MiB.
 */
#include "view/driverHeap.h"

#include <malloc.h>

namespace {

constexpr int kHeapTrimThreshold = 64 << 20;
constexpr int kHeapMmapThreshold = 32 << 20;

}  // namespace

void keepDriverBuffersInTheHeap() {
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
        return true;
    }();
    (void)done;
}
