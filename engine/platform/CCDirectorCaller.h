// CCDirectorCaller.h: the display link: calls the director's main loop once per tick, a
// whole number of 60 Hz refreshes apart, on a monotonic clock. The first tick is due as
// soon as the link starts. Missed ticks are not made up; the director's frame delta
// absorbs them, unless game time is stepped (CCTime), which moves one period a tick.
#ifndef ENGINE_PLATFORM_CCDIRECTORCALLER_H
#define ENGINE_PLATFORM_CCDIRECTORCALLER_H

#include <cstdint>

class CCDirectorCaller {
public:
    // Made on first use.
    static CCDirectorCaller* sharedDirectorCaller();
    // Stops the link and forgets the caller; safe from inside a tick.
    static void destroy();
    static bool exists();

    // The longest frame interval any entry point takes: one frame a second.
    // (The director's pause runs at 0.25 s.)
    static constexpr double kMaxAnimationInterval = 1.0;
    // Whether seconds is a frame interval: finite, above 0, at most the longest.
    static bool isAnimationInterval(double seconds);
    // isAnimationInterval, logging a refusal that names the entry point `where`.
    static bool checkAnimationInterval(double seconds, const char* where);

    // interval = trunc(seconds x 60) refreshes (at least 1); the link restarts.
    // Refused (logged, nothing changes) unless checkAnimationInterval passes.
    void setAnimationInterval(double seconds);
    // The link restarts with the stored interval.
    void startMainLoop();
    // One tick: the shared director's main loop. A stepped game clock (CCTime) moves
    // on by one period first, or by the step set for this tick.
    void doCaller();
    // The next tick moves a stepped game clock by seconds (0 or more) instead of one
    // period: a replay advances game time by what the recorded frame did.
    void setNextStep(double seconds) { m_nextStep = seconds; }

    int interval() const { return m_interval; }
    void setInterval(int interval) { m_interval = interval; }
    // Seconds between ticks.
    double period() const { return m_interval / 60.0; }

    bool isActive() const { return m_active; }
    // Stops ticking until the next setAnimationInterval or startMainLoop.
    void invalidate() { m_active = false; }

    // The monotonic clock of the link, in seconds.
    static double now();
    // When the next tick is due (clock seconds); meaningful while active.
    double nextTickTime() const { return m_nextTick; }
    // Ticks when due at `time`; true when the director ran. The next tick is one period
    // later, or one period after `time` when the loop fell behind (no catching up).
    bool tickIfDue(double time);
    // Ticks made since the caller was created.
    std::uint64_t tickCount() const { return m_ticks; }

private:
    CCDirectorCaller();
    ~CCDirectorCaller();
    void restartLink();

    int m_interval;
    bool m_active;
    double m_nextTick;
    std::uint64_t m_ticks;
    int m_callDepth;
    bool m_destroyPending;
    double m_nextStep = -1;  // -1: one period
};

#endif
