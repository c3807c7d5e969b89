// AnimationIntervalCases.h: frame intervals that every entry point refuses (the
// display link, the application, the director and the scripts' utility call):
// not a number of seconds above 0, or longer than one frame a second.
#ifndef TESTS_SUPPORT_ANIMATIONINTERVALCASES_H
#define TESTS_SUPPORT_ANIMATIONINTERVALCASES_H

#include <cmath>

inline const double kRefusedAnimationIntervals[] = {
    0.0, -0.0, -1.0 / 60, -HUGE_VAL, HUGE_VAL, NAN, 1.0001, 2147483648.0, 1e300,
};

#endif
