// DesignResolution.h: the design resolution the game is laid out in, chosen
// from the screen's shape.
#ifndef PROJ_LINUX_DESIGNRESOLUTION_H
#define PROJ_LINUX_DESIGNRESOLUTION_H

#include "platform/CCEGLViewProtocol.h"

struct DesignResolution {
    float width;
    float height;
    ResolutionPolicy policy;
};

// Screens at least as tall as 2:3 keep the 480-point width across the screen
// (480 x 854, fixed width); wider ones keep 720 points of height (480 x 720,
// fixed height). Compared in single precision.
DesignResolution designResolutionForFrame(float width, float height);

// The frame interval the game starts with: 1/24 s computed in single precision.
double gameAnimationInterval();

#endif
