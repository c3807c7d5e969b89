// CCAccelerometer.h: the engine's handle on the device accelerometer, and the platform
// object that turns readings to match the screen and hands them to the one receiver.
// This machine has no sensor: readings only arrive through AccelerometerDispatcher::
// accelerometerDidAccelerate (tests, or a future sensor source).
#ifndef ENGINE_PLATFORM_CCACCELEROMETER_H
#define ENGINE_PLATFORM_CCACCELEROMETER_H

#include "input/CCAccelerometerDelegate.h"

// The screen's orientation relative to the device, as the platform names it.
enum ccDeviceOrientation {
    kCCDeviceOrientationPortrait = 1,
    kCCDeviceOrientationPortraitUpsideDown = 2,
    kCCDeviceOrientationLandscapeRight = 3,
    kCCDeviceOrientationLandscapeLeft = 4,
};

class CCAccelerometer {
public:
    CCAccelerometer();
    ~CCAccelerometer();

    // Null stops the readings.
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);
};

class AccelerometerDispatcher {
public:
    // The name the platform gave it, kept.
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    static void purge();

    void addDelegate(CCAccelerometerDelegate* pDelegate);
    CCAccelerometerDelegate* delegate() const { return m_pDelegate; }
    void setAccelerometerInterval(float interval) { m_interval = interval; }
    double updateInterval() const { return m_interval; }
    bool isRunning() const { return m_pDelegate != nullptr; }

    // The orientation used to turn readings; portrait until set.
    void setOrientation(int orientation) { m_orientation = orientation; }
    int orientation() const { return m_orientation; }

    // A reading in device axes: turned to the screen and passed to the receiver.
    void accelerometerDidAccelerate(double x, double y, double z, double timestamp);

private:
    AccelerometerDispatcher();
    ~AccelerometerDispatcher();

    CCAccelerometerDelegate* m_pDelegate;
    CCAcceleration* m_pAcceleration;
    double m_interval;
    int m_orientation;
};

#endif
