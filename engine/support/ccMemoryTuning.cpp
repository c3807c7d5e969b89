// ccMemoryTuning.cpp: glibc's mmap and trim thresholds raised at start-up.
#include "support/ccMemoryTuning.h"

// Any C library header defines __GLIBC__ on glibc: it must come before the test.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks below this come from the heap and are reused after free; glibc's own
// adaptive threshold never goes above this value either.
const int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the top of a heap kept for reuse before it is returned.
const int kTrimThreshold = 64 * 1024 * 1024;

}  // namespace

bool ccTuneMemoryAllocator() {
    static const bool applied = [] {
#if defined(__GLIBC__)
        const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
        const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
        return mmapSet && trimSet;
#else
        return false;
#endif
    }();
    return applied;
}
