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
    // A clock that only moves forward, at the pace of real time, whatever game time
    // does: for waits on the world outside (the network, updates); always returns 0.
    static int getMonotonicTime(cc_timeval* tp);
    // Game time: what the director's frame delta is measured on. It is the monotonic
    // clock, unless stepped; always returns 0.
    static int getGameTime(cc_timeval* tp);
    // Game time that moves only when stepped: a run without a window steps it by one
    // frame interval a frame, so that what a frame shows does not depend on how fast
    // the machine drew the frames before. Switched on, it starts at the monotonic
    // clock's time.
    static void setSteppedClock(bool stepped);
    static bool isClockStepped();
    // Moves the stepped clock on by the seconds, in whole microseconds (the clock's
    // unit): the same step every time.
    static void stepClock(double seconds);
    // (end - start) in seconds, as a float: the same span gives the same value wherever
    // it lies.
    static float secondsBetween(const cc_timeval& start, const cc_timeval& end);
};

// Milliseconds: (seconds of the time of day mod 1000000) x 1000 + microseconds / 1000.
// Wraps every 1000000 s; for durations only.
int ccCurrentTimeMillis();

#endif
