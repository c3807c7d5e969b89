// DesignResolution.cpp: the design resolution and the starting frame interval.
#include "DesignResolution.h"

DesignResolution designResolutionForFrame(float width, float height) {
    if (height * 480.0f >= width * 720.0f) return {480, 854, kResolutionFixedWidth};
    return {480, 720, kResolutionFixedHeight};
}

double gameAnimationInterval() {
    // The interval has always been the float 1/24 widened (0.0416666679084301 s).
    const float interval = 1.0f / 24.0f;
    return static_cast<double>(interval);
}
