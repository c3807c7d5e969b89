// CCTime.h: the engine's clocks.
#ifndef ENGINE_PLATFORM_CCTIME_H
#define ENGINE_PLATFORM_CCTIME_H

struct cc_timeval {
    long tv_sec;   // seconds
    long tv_usec;  // microseconds
};

class CCTime {
public:
    // The time of day (gettimeofday); always returns 0. Wall-clock time jumps when the
    // system clock is set: measure durations with getMonotonicTime.
    static int getTimeOfDay(cc_timeval* tp, void* tzp);
    // A clock that only moves forward; always returns 0.
    static int getMonotonicTime(cc_timeval* tp);
    // (end - start) in seconds, computed in float.
    static float secondsBetween(const cc_timeval& start, const cc_timeval& end);
};

// Milliseconds: (seconds of the time of day mod 1000000) x 1000 + microseconds / 1000.
// Wraps every 1000000 s; for durations only.
int ccCurrentTimeMillis();

#endif
