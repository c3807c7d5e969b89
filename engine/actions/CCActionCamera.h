// CCActionCamera.h: actions that move a node's camera; the orbit swings the eye
// round on a sphere about the camera's centre, so the node seems to turn in 3D.
#ifndef ENGINE_ACTIONS_CCACTIONCAMERA_H
#define ENGINE_ACTIONS_CCACTIONCAMERA_H

#include "actions/CCActionInterval.h"

class CCCamera;

// The common base of camera actions.
class CCActionCamera : public CCActionInterval {
public:
    void startWithTarget(CCNode* pTarget) override;
    CCActionInterval* reverse() override;
};

// Angles in degrees, radii in multiples of CCCamera::getZEye. A NaN start value
// (radius, angle Z, angle X) is taken from the camera when the action starts.
class CCOrbitCamera : public CCActionCamera {
public:
    CCOrbitCamera();

    // Autoreleased.
    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

    // The spherical coordinates of the target camera's eye about its centre:
    // radius in multiples of getZEye, zenith and azimuth in radians. Without a
    // target (before a start) the three are 0.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    // This same action played backwards.
    CCActionInterval* reverse() override;

protected:
    CCCamera* targetCamera();

    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;
    float m_fRadZ;
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

#endif  // ENGINE_ACTIONS_CCACTIONCAMERA_H
