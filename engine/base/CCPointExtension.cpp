// CCPointExtension.cpp: the ccp point maths that is not inline.
#include "base/CCPointExtension.h"

// Offers the point maths as free functions. Many forward to the CCPoint methods, while clamping,
// interpolation, the unsigned angle and line intersection are worked out here. ccpSegmentIntersect
// and ccpIntersectPoint both rest on ccpLineIntersect, which reports a crossing as a fraction of
// the way along each line. Angles are in radians.
float ccpLength(const CCPoint& v) {
    return v.getLength();
}

float ccpDistance(const CCPoint& v1, const CCPoint& v2) {
    return v1.getDistance(v2);
}

CCPoint ccpNormalize(const CCPoint& v) {
    return v.normalize();
}

CCPoint ccpForAngle(const float a) {
    return CCPoint::forAngle(a);
}

float ccpToAngle(const CCPoint& v) {
    return v.getAngle();
}

float clampf(float value, float min_inclusive, float max_inclusive) {
    // Puts reversed bounds in order, so clampf(5, 10, 0) works on 0 to 10 and returns 5 instead of
    // an end.
    if (min_inclusive > max_inclusive) {
        const float tmp = min_inclusive;
        min_inclusive = max_inclusive;
        max_inclusive = tmp;
    }
    return value < min_inclusive ? min_inclusive : value < max_inclusive ? value : max_inclusive;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive) {
    // Each axis is clamped by itself, so the bounds may be reversed on one axis and not on the
    // other.
    return CCPoint(clampf(p.x, min_inclusive.x, max_inclusive.x),
                   clampf(p.y, min_inclusive.y, max_inclusive.y));
}

CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha) {
    // alpha is not clamped: 0 gives a, 1 gives b, and 2 goes as far again beyond b.
    return CCPoint((1.f - alpha) * a.x + alpha * b.x, (1.f - alpha) * a.y + alpha * b.y);
}

bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance) {
    return a.fuzzyEquals(b, variance);
}

float ccpAngleSigned(const CCPoint& a, const CCPoint& b) {
    return a.getAngle(b);
}

float ccpAngle(const CCPoint& a, const CCPoint& b) {
    // The dot product of unit vectors is the cosine, and acosf answers from 0 to pi, so the
    // turning direction is lost: (1, 0) and (0, -1) give about 1.5708, where ccpAngleSigned gives
    // -1.5708.
    const float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    if (fabsf(angle) < FLT_EPSILON) {
        return 0.f;
    }
    return angle;
}

CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle) {
    return v.rotateByAngle(pivot, angle);
}

bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D,
                      float* S, float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // denom is the cross product of the two directions, 0 when they are parallel. For A (0, 0), B
    // (4, 0), C (2, -1), D (2, 1) it is 8 and s and t are both 4, so S and T end as 0.5 and the
    // lines cross at (2, 0).
    const float denom = DCy * BAx - DCx * BAy;
    const float s = DCx * ACy - DCy * ACx;
    const float t = BAx * ACy - BAy * ACx;
    // Stored before the parallel test because that branch returns without dividing. Either pointer
    // may be null when the caller does not need the value.
    if (S != nullptr) {
        *S = s;
    }
    if (T != nullptr) {
        *T = t;
    }

    if (denom == 0) {
        // Parallel: they meet only when they coincide.
        return s == 0 || t == 0;
    }
    if (S != nullptr) {
        *S = s / denom;
    }
    if (T != nullptr) {
        *T = t / denom;
    }
    return true;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S = 0;
    float T = 0;
    // When the lines cross at one point, a fraction from 0 to 1 on both places it within both
    // segments, end points included.
    return ccpLineIntersect(A, B, C, D, &S, &T) && S >= 0.0f && S <= 1.0f && T >= 0.0f && T <= 1.0f;
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S = 0;
    float T = 0;
    if (ccpLineIntersect(A, B, C, D, &S, &T)) {
        // Walks the fraction S from A towards B: with A (0, 0), B (4, 0) and S 0.5 this is (2, 0).
        // T would lead to the same point along C-D.
        return CCPoint(A.x + S * (B.x - A.x), A.y + S * (B.y - A.y));
    }
    return CCPointZero;
}
