// CCPointExtension.h: the ccp family of point maths and float clamping.
#ifndef ENGINE_BASE_CCPOINTEXTENSION_H
#define ENGINE_BASE_CCPOINTEXTENSION_H

#include <cmath>

#include "base/CCGeometry.h"

#define ccp(__X__, __Y__) CCPointMake((float)(__X__), (float)(__Y__))

static inline CCPoint ccpNeg(const CCPoint& v) { return -v; }
static inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return v1 + v2; }
static inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return v1 - v2; }
static inline CCPoint ccpMult(const CCPoint& v, const float s) { return v * s; }
static inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2) {
    return CCPoint((v1.x + v2.x) / 2.f, (v1.y + v2.y) / 2.f);
}
static inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.dot(v2); }
static inline float ccpCross(const CCPoint& v1, const CCPoint& v2) { return v1.cross(v2); }
static inline CCPoint ccpPerp(const CCPoint& v) { return v.getPerp(); }
static inline CCPoint ccpRPerp(const CCPoint& v) { return v.getRPerp(); }
static inline CCPoint ccpProject(const CCPoint& v1, const CCPoint& v2) { return v1.project(v2); }
static inline CCPoint ccpRotate(const CCPoint& v1, const CCPoint& v2) { return v1.rotate(v2); }
static inline CCPoint ccpUnrotate(const CCPoint& v1, const CCPoint& v2) { return v1.unrotate(v2); }
static inline float ccpLengthSQ(const CCPoint& v) { return v.getLengthSq(); }
static inline float ccpDistanceSQ(const CCPoint& p1, const CCPoint& p2) {
    return (p1 - p2).getLengthSq();
}
static inline CCPoint ccpFromSize(const CCSize& s) { return CCPoint(s.width, s.height); }
static inline CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b) {
    return CCPoint(a.x * b.x, a.y * b.y);
}

float ccpLength(const CCPoint& v);
float ccpDistance(const CCPoint& v1, const CCPoint& v2);
// (1, 0) for the zero vector.
CCPoint ccpNormalize(const CCPoint& v);
CCPoint ccpForAngle(const float a);
float ccpToAngle(const CCPoint& v);

// The bounds may come in either order.
float clampf(float value, float min_inclusive, float max_inclusive);
CCPoint ccpClamp(const CCPoint& p, const CCPoint& from, const CCPoint& to);
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance);
// Signed, in radians.
float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
// Unsigned, in radians.
float ccpAngle(const CCPoint& a, const CCPoint& b);
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);

// Intersection of the infinite lines A-B and C-D. On success the hit point is
// A + S * (B - A) and C + T * (D - C). Degenerate lines (A == B or C == D) fail
// and leave S and T alone; parallel lines succeed only when they coincide, and
// then S and T hold the undivided numerators.
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D,
                      float* S, float* T);
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
// The zero point when the lines do not meet.
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

#endif
