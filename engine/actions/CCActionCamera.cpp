// CCActionCamera.cpp: the camera base action and the orbit.
#include "actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

namespace {
// The orbit takes and stores its angles in degrees, while sinf, cosf and the inverse functions
// work in radians. Values cross over when the action is initialised and when it starts.
const float kOrbitDegToRad = 0.017453292f;
const float kOrbitRadToDeg = 57.29578f;
const float kOrbitPi = 3.1415927f;
}  // namespace

// CCActionCamera

void CCActionCamera::startWithTarget(CCNode* pTarget) { CCActionInterval::startWithTarget(pTarget); }

// Reversal wraps this very action and runs its time backwards, so no inverse camera path has to be
// worked out.
CCActionInterval* CCActionCamera::reverse() { return CCReverseTime::create(this); }

// CCOrbitCamera

CCOrbitCamera::CCOrbitCamera()
    : m_fRadius(0),
      m_fDeltaRadius(0),
      m_fAngleZ(0),
      m_fDeltaAngleZ(0),
      m_fAngleX(0),
      m_fDeltaAngleX(0),
      m_fRadZ(0),
      m_fRadDeltaZ(0),
      m_fRadX(0),
      m_fRadDeltaX(0) {}

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    CCOrbitCamera* action = new CCOrbitCamera();
    return autoreleasedOrDeleted(
        action, action->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX));
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    // A start value may be NaN (the camera's own is taken at start); an
    // infinite one, or a change that is not a finite number, puts the eye at
    // infinity or NaN, and it stays there after the orbit.
    const struct {
        const char* name;
        float value;
        bool nanAllowed;
    } values[] = {{"radius", radius, true},  {"delta radius", deltaRadius, false},
                  {"angle Z", angleZ, true},  {"delta angle Z", deltaAngleZ, false},
                  {"angle X", angleX, true},  {"delta angle X", deltaAngleX, false}};
    // The check runs before anything is stored, so a refused call leaves the action as it was. A
    // NaN radius passes, a NaN delta radius does not.
    for (const auto& v : values) {
        if (std::isfinite(v.value) || (v.nanAllowed && std::isnan(v.value))) continue;
        CCLogCall("CCOrbitCamera: refused %s %g", v.name, static_cast<double>(v.value));
        return false;
    }
    if (!CCActionInterval::initWithDuration(t)) return false;
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // The changes can be converted now because they are known to be finite. The start angles may
    // still be NaN and are converted in startWithTarget.
    m_fRadDeltaZ = deltaAngleZ * kOrbitDegToRad;
    m_fRadDeltaX = deltaAngleX * kOrbitDegToRad;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCOrbitCamera> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // A start replaces NaN start values with those of the camera, so a copy made before it still
    // asks the camera, while a copy made afterwards carries the values found.
    z.copy()->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                               m_fDeltaAngleX);
    return z.copy();
}

// Null without a target, so update and sphericalRadius test the result before they use it.
CCCamera* CCOrbitCamera::targetCamera() { return m_pTarget ? m_pTarget->getCamera() : nullptr; }

void CCOrbitCamera::startWithTarget(CCNode* pTarget) {
    // The base start comes first because it sets the target through which sphericalRadius finds
    // the camera.
    CCActionInterval::startWithTarget(pTarget);
    float r = 0, zenith = 0, azimuth = 0;
    sphericalRadius(&r, &zenith, &azimuth);
    // The found values overwrite the NaNs, so starting the same action again uses the values of
    // the first start.
    if (std::isnan(m_fRadius)) m_fRadius = r;
    if (std::isnan(m_fAngleZ)) m_fAngleZ = zenith * kOrbitRadToDeg;
    if (std::isnan(m_fAngleX)) m_fAngleX = azimuth * kOrbitRadToDeg;
    m_fRadZ = m_fAngleZ * kOrbitDegToRad;
    m_fRadX = m_fAngleX * kOrbitDegToRad;
}

void CCOrbitCamera::update(float time) {
    CCCamera* camera = targetCamera();
    if (!camera) return;
    // Radius and angles change linearly with time, then become x, y and z. Angle Z is measured
    // from the z axis, angle X round it: with radius 1, angles 0 and 0 give (0, 0, getZEye), and
    // 90 and 0 give about (getZEye, 0, 0).
    const float r = (m_fRadius + m_fDeltaRadius * time) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * time;
    const float xa = m_fRadX + m_fRadDeltaX * time;
    const float i = sinf(za) * cosf(xa) * r;
    const float j = sinf(za) * sinf(xa) * r;
    const float k = cosf(za) * r;
    camera->setEyeXYZ(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    // The three outputs are written together, so one null pointer means that none is written.
    if (!newRadius || !zenith || !azimuth) return;
    CCCamera* camera = targetCamera();
    if (!camera) {
        *newRadius = *zenith = *azimuth = 0;
        return;
    }
    float ex, ey, ez, cx, cy, cz;
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);
    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;

    float r = sqrtf((x * x + y * y) + z * z);
    float s = sqrtf(x * x + y * y);
    // An eye straight in front of the centre has s = 0, and y / s would be 0 / 0. The tiny divisor
    // makes the azimuth 0 instead; r is guarded in the same way. The arcsine covers -90 to 90
    // degrees, so a negative x is mirrored: an offset of (-1, 1, 0) gives 180 - 45 = 135 degrees.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;

    *zenith = acosf(z / r);
    *azimuth = x < 0 ? kOrbitPi - asinf(y / s) : asinf(y / s);
    *newRadius = r / CCCamera::getZEye();
}

CCActionInterval* CCOrbitCamera::reverse() { return CCReverseTime::create(this); }
