// CCAccelerometerDelegate.h: an accelerometer reading and its one receiver.
#ifndef ENGINE_INPUT_CCACCELEROMETERDELEGATE_H
#define ENGINE_INPUT_CCACCELEROMETERDELEGATE_H

// Acceleration along the device axes, turned to match the screen, and the time of the
// reading in seconds.
class CCAcceleration {
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class CCAccelerometerDelegate {
public:
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) = 0;
    virtual ~CCAccelerometerDelegate() {}
};

#endif
