// CCGeometry.h: the point, size and rectangle value types.
#ifndef ENGINE_BASE_CCGEOMETRY_H
#define ENGINE_BASE_CCGEOMETRY_H

#include <cfloat>

// Provides plain float value types: a point that doubles as a vector, a size, and a rectangle made
// of one of each. Short operations are inline, while those that need square roots, trigonometry or
// tolerances are only declared here. Points and sizes convert into each other, explicitly when
// constructed but freely when assigned. Because CCPoint refers to CCSize before that class is
// complete, its two conversions are defined after both classes. The macros and zero constants at
// the end build on the constructors.
class CCSize;

// Also used for vectors.
class CCPoint {
public:
    float x;
    float y;

    // Being constexpr lets the zero constants at the end of this header be built at compile time.
    constexpr CCPoint() : x(0), y(0) {}
    constexpr CCPoint(float xx, float yy) : x(xx), y(yy) {}
    constexpr CCPoint(const CCPoint& other) = default;
    // Explicit, so a size passed where a point is expected does not compile unless the conversion
    // is written out.
    explicit CCPoint(const CCSize& size);
    CCPoint& operator=(const CCPoint& other) = default;
    CCPoint& operator=(const CCSize& size);

    CCPoint operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }
    CCPoint operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }
    CCPoint operator-() const { return CCPoint(-x, -y); }
    CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
    // Division by zero is not guarded.
    CCPoint operator/(float a) const { return CCPoint(x / a, y / a); }

    void setPoint(float xx, float yy) {
        x = xx;
        y = yy;
    }

    // Each coordinate strictly within FLT_EPSILON.
    bool equals(const CCPoint& target) const;
    // Each coordinate within variance, bounds included.
    bool fuzzyEquals(const CCPoint& target, float variance) const;

    float getLength() const;
    // Saves the square root when lengths are only compared: (3, 4) gives 25, where getLength gives
    // 5.
    float getLengthSq() const { return dot(*this); }
    float getDistanceSq(const CCPoint& other) const { return (*this - other).getLengthSq(); }
    float getDistance(const CCPoint& other) const { return (*this - other).getLength(); }
    // Radians from the positive x axis, between -pi and pi; (0, 1) gives about 1.5708.
    float getAngle() const;
    // Signed angle in radians from this vector to other; zero vectors count as (1, 0).
    float getAngle(const CCPoint& other) const;

    float dot(const CCPoint& other) const { return x * other.x + y * other.y; }
    // The sign tells the side: (1, 0) with (0, 1) gives 1, and swapping the two gives -1. Parallel
    // vectors give 0.
    float cross(const CCPoint& other) const { return x * other.y - y * other.x; }
    // A quarter turn, counterclockwise when y points up: (1, 0) becomes (0, 1). getRPerp turns the
    // other way, to (0, -1).
    CCPoint getPerp() const { return CCPoint(-y, x); }
    CCPoint getRPerp() const { return CCPoint(y, -x); }
    CCPoint project(const CCPoint& other) const {
        // Dividing by the squared length of other means it need not be a unit vector: (3, 4) onto
        // (2, 0) scales it by 6 / 4 = 1.5, giving (3, 0). other must not be the zero vector.
        return other * (dot(other) / other.dot(other));
    }
    // Complex product and its inverse direction.
    CCPoint rotate(const CCPoint& other) const {
        // Adds the angles and multiplies the lengths, so other should be a unit vector for a pure
        // rotation: (0, 1) rotated by (0, 1) gives (-1, 0).
        return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x);
    }
    CCPoint unrotate(const CCPoint& other) const {
        // Subtracts the angle of other but still multiplies the lengths, so it undoes rotate only
        // for a unit vector: (-1, 0) by (0, 1) gives back (0, 1).
        return CCPoint(x * other.x + y * other.y, y * other.x - x * other.y);
    }
    // (1, 0) for the zero vector.
    CCPoint normalize() const;
    CCPoint lerp(const CCPoint& other, float alpha) const {
        // alpha 0 gives this point and 1 gives other; values outside that range extrapolate. From
        // (0, 0) to (10, 20), 0.25 gives (2.5, 5).
        return *this * (1.f - alpha) + other * alpha;
    }
    // The angle is in radians, and the distance to the pivot is kept up to rounding.
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const;

    // The unit vector at a radians from the positive x axis.
    static CCPoint forAngle(float a);
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0), height(0) {}
    constexpr CCSize(float w, float h) : width(w), height(h) {}
    constexpr CCSize(const CCSize& other) = default;
    explicit CCSize(const CCPoint& point) : width(point.x), height(point.y) {}
    CCSize& operator=(const CCSize& other) = default;
    CCSize& operator=(const CCPoint& point) {
        width = point.x;
        height = point.y;
        return *this;
    }

    CCSize operator+(const CCSize& right) const { return CCSize(width + right.width, height + right.height); }
    // The result is not clamped, so subtracting a larger size leaves negative sides.
    CCSize operator-(const CCSize& right) const { return CCSize(width - right.width, height - right.height); }
    CCSize operator*(float a) const { return CCSize(width * a, height * a); }
    CCSize operator/(float a) const { return CCSize(width / a, height / a); }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    bool equals(const CCSize& target) const;
};

// origin is the minimum corner; sizes are expected to be non-negative.
class CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() : origin(), size() {}
    constexpr CCRect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}
    constexpr CCRect(const CCRect& other) = default;
    CCRect& operator=(const CCRect& other) = default;

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    float getMinX() const { return origin.x; }
    float getMidX() const;
    // Computed from origin and size on each call, so moving the origin moves the far edge too: x
    // 10 with width 30 gives 40.
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const;
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& rect) const;
    // Edges count as inside.
    bool containsPoint(const CCPoint& point) const;
    // Touching edges intersect.
    bool intersectsRect(const CCRect& rect) const;
};

// These bodies sit in a header, so they must be inline; otherwise two source files including it
// would define them twice and fail to link.
inline CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}
inline CCPoint& CCPoint::operator=(const CCSize& size) {
    x = size.width;
    y = size.height;
    return *this;
}

// The parentheses make the cast cover the whole argument, but the argument is evaluated in its own
// type first: 5 / 2 arrives as 2, not 2.5.
#define CCPointMake(x, y) CCPoint((float)(x), (float)(y))
#define CCSizeMake(width, height) CCSize((float)(width), (float)(height))
#define CCRectMake(x, y, width, height) CCRect((float)(x), (float)(y), (float)(width), (float)(height))

// Each file that includes this gets its own copies, fixed before any code runs.
static constexpr CCPoint CCPointZero(0, 0);
static constexpr CCSize CCSizeZero(0, 0);
static constexpr CCRect CCRectZero(0, 0, 0, 0);

#endif
