// CCDevice.h: facts about the device the game runs on.
#pragma once

class CCDevice {
public:
    // Screen density in dots per inch, computed once: 163 per unit of screen
    // scale, the density the game's touch distances were tuned for.
    static int getDPI();
    // Linux stand-in for the screen's scale factor (default 1). Takes effect
    // only before the first getDPI.
    static void setScreenScale(float scale);
};
