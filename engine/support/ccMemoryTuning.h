// ccMemoryTuning.h: allocator settings for a process that draws every frame.
#ifndef ENGINE_SUPPORT_CCMEMORYTUNING_H
#define ENGINE_SUPPORT_CCMEMORYTUNING_H

// Keeps freed memory in the process instead of handing it back to the system at
// once. The GL driver allocates and frees megabytes of vertex and binning memory
// every frame; with the allocator's default thresholds those blocks were unmapped
// or trimmed on free and faulted in again on the next frame, which cost more than
// the engine's own work and made frame times depend on what the process had
// allocated before. Called once at start-up, before the first frame; later calls
// do nothing. Returns whether the settings were applied (false where the C
// library has no such settings).
bool ccTuneMemoryAllocator();

#endif  // ENGINE_SUPPORT_CCMEMORYTUNING_H
