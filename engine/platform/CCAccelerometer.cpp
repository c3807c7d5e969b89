// CCAccelerometer.cpp: accelerometer readings, turned to the screen, to the one receiver.
#include "platform/CCAccelerometer.h"

namespace {

// Null until first use and again after purge, so the accessor tests it on each call.
AccelerometerDispatcher* s_sharedDispatcher = nullptr;

}  // namespace

CCAccelerometer::CCAccelerometer() {}

CCAccelerometer::~CCAccelerometer() {}

// The handle keeps no state of its own: all handles set the same single receiver.
void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

// The interval is only stored; accelerometerDidAccelerate does not throttle by it.
void CCAccelerometer::setAccelerometerInterval(float interval) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

AccelerometerDispatcher::AccelerometerDispatcher()
    : m_pDelegate(nullptr), m_pAcceleration(new CCAcceleration()), m_interval(0),
      m_orientation(kCCDeviceOrientationPortrait) {}

AccelerometerDispatcher::~AccelerometerDispatcher() {
    m_pDelegate = nullptr;
    delete m_pAcceleration;
}

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    if (s_sharedDispatcher == nullptr) s_sharedDispatcher = new AccelerometerDispatcher();
    return s_sharedDispatcher;
}

// The next access builds a new dispatcher, with no receiver, interval 0 and portrait orientation.
void AccelerometerDispatcher::purge() {
    delete s_sharedDispatcher;
    s_sharedDispatcher = nullptr;
}

// Replaces any earlier receiver. The pointer is not owned: the destructor only clears it.
void AccelerometerDispatcher::addDelegate(CCAccelerometerDelegate* pDelegate) {
    m_pDelegate = pDelegate;
}

void AccelerometerDispatcher::accelerometerDidAccelerate(double x, double y, double z,
                                                         double timestamp) {
    if (m_pDelegate == nullptr) return;
    m_pAcceleration->x = x;
    m_pAcceleration->y = y;
    m_pAcceleration->z = z;
    m_pAcceleration->timestamp = timestamp;
    // The cases read the parameters, not the fields, as a field may already be overwritten.
    switch (m_orientation) {
    case kCCDeviceOrientationPortraitUpsideDown:
        // The device's sensor axes are swapped as well as reversed here, so the
        // reading is exchanged and negated, not merely negated.
        m_pAcceleration->x = -y;
        m_pAcceleration->y = -x;
        break;
    // For example, (0.5, -1) becomes (1, 0.5).
    case kCCDeviceOrientationLandscapeRight:
        m_pAcceleration->x = -y;
        m_pAcceleration->y = x;
        break;
    // For example, (0.5, -1) becomes (-1, -0.5).
    case kCCDeviceOrientationLandscapeLeft:
        m_pAcceleration->x = y;
        m_pAcceleration->y = -x;
        break;
    // Portrait and unlisted values keep the device axes.
    default:
        break;
    }
    m_pAcceleration->timestamp = timestamp;
    // The same object carries each reading, so its values last only until the next one.
    m_pDelegate->didAccelerate(m_pAcceleration);
}
