// CCTime.cpp: the engine's clocks.
#include "platform/CCTime.h"

#include <sys/time.h>

#include <ctime>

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

float CCTime::secondsBetween(const cc_timeval& start, const cc_timeval& end) {
    return static_cast<float>(end.tv_sec - start.tv_sec) +
           static_cast<float>(end.tv_usec - start.tv_usec) / 1000000.0f;
}

int ccCurrentTimeMillis() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int>((now.tv_sec % 1000000) * 1000 + now.tv_usec / 1000);
}
