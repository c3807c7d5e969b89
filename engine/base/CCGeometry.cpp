// CCGeometry.cpp: comparisons and vector operations of points, sizes and
// rectangles.
#include "base/CCGeometry.h"

#include <cmath>

#include "base/CCPointExtension.h"

// Compares points, sizes and rectangles, and does the vector work that needs square roots or
// trigonometry. Equality is tested per coordinate against a fixed tolerance, and rectangle
// equality is built from the point and size tests. Angles are in radians. The angle between two
// vectors goes through normalize, so a zero vector has a direction there too.
bool CCPoint::equals(const CCPoint& target) const {
    return fabsf(x - target.x) < FLT_EPSILON && fabsf(y - target.y) < FLT_EPSILON;
}

bool CCPoint::fuzzyEquals(const CCPoint& b, float var) const {
    return x - var <= b.x && b.x <= x + var && y - var <= b.y && b.y <= y + var;
}

float CCPoint::getLength() const {
    return sqrtf(x * x + y * y);
}

float CCPoint::getAngle() const {
    return atan2f(y, x);
}

float CCPoint::getAngle(const CCPoint& other) const {
    const CCPoint a2 = normalize();
    const CCPoint b2 = other.normalize();
    // For unit vectors cross is the sine and dot the cosine, so atan2f keeps the sign: (1, 0) to
    // (0, 1) gives about 1.5708, the reverse about -1.5708.
    const float angle = atan2f(a2.cross(b2), a2.dot(b2));
    if (fabsf(angle) < FLT_EPSILON) {
        return 0.f;
    }
    return angle;
}

CCPoint CCPoint::normalize() const {
    const float length = getLength();
    // Without this test a zero vector would be divided by 0 and yield NaN coordinates.
    if (length == 0.f) {
        return CCPoint(1.f, 0.f);
    }
    return *this / length;
}

CCPoint CCPoint::rotateByAngle(const CCPoint& pivot, float angle) const {
    const float s = sinf(angle);
    const float c = cosf(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    // Turns the offset from the pivot, then adds the pivot back: (2, 0) about (1, 0) by a quarter
    // turn has offset (1, 0) and lands on (1, 1).
    return CCPoint(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

CCPoint CCPoint::forAngle(float a) {
    return CCPoint(cosf(a), sinf(a));
}

bool CCSize::equals(const CCSize& target) const {
    // The tolerance is absolute. Between values of magnitude 1 or more, neighbouring floats are
    // already at least FLT_EPSILON apart, so only identical ones pass.
    return fabsf(width - target.width) < FLT_EPSILON && fabsf(height - target.height) < FLT_EPSILON;
}

float CCRect::getMidX() const {
    return static_cast<float>(origin.x + size.width * 0.5);
}

float CCRect::getMidY() const {
    return static_cast<float>(origin.y + size.height * 0.5);
}

bool CCRect::equals(const CCRect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool CCRect::containsPoint(const CCPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const {
    // Negates the four ways of lying apart. The comparisons are strict, so a rectangle ending at x
    // = 10 meets one starting at 10.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() ||
             getMaxY() < rect.getMinY() || rect.getMaxY() < getMinY());
}
