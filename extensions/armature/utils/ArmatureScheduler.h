// ArmatureScheduler.h: the scheduler that runs the armature runtime's per-frame
// steps on the main thread (delivery of data loaded in the background).
#ifndef EXTENSIONS_ARMATURE_UTILS_ARMATURESCHEDULER_H
#define EXTENSIONS_ARMATURE_UTILS_ARMATURESCHEDULER_H

class CCScheduler;

// The director's scheduler. Kept in a file of its own so that the threading
// tests can run the loader without the rest of the engine.
CCScheduler* armatureScheduler();

#endif
