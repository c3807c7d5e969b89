// CCTime.cpp: the engine's clocks.
#include "platform/CCTime.h"

#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

bool s_stepped = false;
// Microseconds on the monotonic clock's scale; meaningful only while s_stepped is true.
std::int64_t s_steppedMicros = 0;

}  // namespace

int CCTime::getTimeOfDay(cc_timeval* tp, void* tzp) {
    (void)tzp;
    if (tp != nullptr) {
        timeval now{};
        gettimeofday(&now, nullptr);
        tp->tv_sec = static_cast<long>(now.tv_sec);
        tp->tv_usec = static_cast<long>(now.tv_usec);
    }
    return 0;
}

int CCTime::getMonotonicTime(cc_timeval* tp) {
    if (tp != nullptr) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        tp->tv_sec = static_cast<long>(now.tv_sec);
        tp->tv_usec = static_cast<long>(now.tv_nsec / 1000);
    }
    return 0;
}

int CCTime::getGameTime(cc_timeval* tp) {
    // A null tp falls through to getMonotonicTime, which writes nothing and returns 0. A stepped
    // 12345678 splits into 12 s and 345678 us.
    if (tp != nullptr && s_stepped) {
        tp->tv_sec = static_cast<long>(s_steppedMicros / 1000000);
        tp->tv_usec = static_cast<long>(s_steppedMicros % 1000000);
        return 0;
    }
    return getMonotonicTime(tp);
}

void CCTime::setSteppedClock(bool stepped) {
    // Switching on twice must not seed the clock again, which would throw away the steps made so
    // far.
    if (stepped == s_stepped) return;
    if (stepped) {
        cc_timeval now{};
        getMonotonicTime(&now);
        s_steppedMicros = static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
    }
    s_stepped = stepped;
}

bool CCTime::isClockStepped() { return s_stepped; }

void CCTime::stepClock(double seconds) {
    // Refusing zero, negative and non-finite steps keeps game time from running back and llround
    // within defined input.
    if (!s_stepped || !std::isfinite(seconds) || seconds <= 0) return;
    // Rounded to the nearest microsecond: a step of 1/60 s adds 16667, so sixty of them add
    // 1000020.
    s_steppedMicros += static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

float CCTime::secondsBetween(const cc_timeval& start, const cc_timeval& end) {
    // The microseconds first, exactly, then one rounding: adding the seconds and the
    // microseconds as floats rounds twice, and gives the same span a different value
    // when it crosses a whole second.
    const long long micros = (static_cast<long long>(end.tv_sec) - start.tv_sec) * 1000000LL +
                             (static_cast<long long>(end.tv_usec) - start.tv_usec);
    // From 1 s 900000 us to 2 s 100000 us, micros is 1000000 - 800000 = 200000, giving 0.2.
    return static_cast<float>(static_cast<double>(micros) / 1e6);
}

int ccCurrentTimeMillis() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // The modulo keeps the result at 999999999 or below, which fits an int. A difference taken
    // across the wrap comes out negative.
    return static_cast<int>((now.tv_sec % 1000000) * 1000 + now.tv_usec / 1000);
}
