// CCAffineTransform.cpp: building, combining and applying 2D affine transforms.
#include "base/CCAffineTransform.h"

#include <algorithm>
#include <cmath>

// Builds 2D affine transforms, chains them and applies them to points, sizes and rectangles.
// Translate, rotate and scale put the new step before the transform they are given, while concat
// takes both steps in explicit order. Each function returns a new value or writes through its
// output pointer, so no state is shared between calls. The last two functions carry the same six
// numbers into and out of a 16-float matrix.
const CCAffineTransform CCAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    CCAffineTransform t = {a, b, c, d, tx, ty};
    return t;
}

// The sums run in double and narrow to float once, at the end, which limits rounding when large
// terms cancel. With {0, 1, -1, 0, 10, 0}, the point (2, 3) gives x = 0 - 3 + 10 = 7 and y = 2 + 0
// + 0 = 2.
CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    return CCPoint(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                   static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

// The result keeps its sign: with a = -1 and c = 0, a width of 5 becomes -5.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    const double w = size.width;
    const double h = size.height;
    return CCSize(static_cast<float>(static_cast<double>(t.a) * w + static_cast<double>(t.c) * h),
                  static_cast<float>(static_cast<double>(t.b) * w + static_cast<double>(t.d) * h));
}

CCAffineTransform CCAffineTransformMakeIdentity() {
    return __CCAffineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform) {
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    // All four corners are needed, because a rotation can make any of them the extreme one. A
    // quarter turn {0, 1, -1, 0, 0, 0} of the rectangle at (0, 0) sized 4 by 2 gives x from -2 to
    // 0 and y from 0 to 4, so a box 2 wide and 4 high.
    const CCPoint topLeft = CCPointApplyAffineTransform(CCPoint(left, top), anAffineTransform);
    const CCPoint topRight = CCPointApplyAffineTransform(CCPoint(right, top), anAffineTransform);
    const CCPoint bottomLeft = CCPointApplyAffineTransform(CCPoint(left, bottom), anAffineTransform);
    const CCPoint bottomRight = CCPointApplyAffineTransform(CCPoint(right, bottom), anAffineTransform);

    const float minX = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float maxX = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float minY = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    const float maxY = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});

    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// The offset goes through the linear part of t, so it counts in t's own units: with a = 2, c = 0
// and t.tx = 5, moving by tx = 3 gives 5 + 2 * 3 = 11.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    return __CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty,
                                   t.ty + t.b * tx + t.d * ty);
}

CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle) {
    const float fSin = static_cast<float>(sin(static_cast<double>(anAngle)));
    const float fCos = static_cast<float>(cos(static_cast<double>(anAngle)));
    return __CCAffineTransformMake(t.a * fCos + t.c * fSin, t.b * fCos + t.d * fSin,
                                   t.c * fCos - t.a * fSin, t.d * fCos - t.b * fSin, t.tx, t.ty);
}

// The translation stays as it is because the scaling happens before t moves the point.
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy) {
    return __CCAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// Order matters: moving by 3 and then scaling by 2 gives tx = 2 * 3 = 6, while scaling first and
// then moving leaves tx = 3.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return __CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                                   t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                                   t2.tx + t2.a * t1.tx + t2.c * t1.ty,
                                   t2.ty + t2.b * t1.tx + t2.d * t1.ty);
}

// A transform holding a NaN is unequal even to itself, while 0 and -0 compare equal.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx &&
           t1.ty == t2.ty;
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    // This holds the reciprocal of the determinant, so the lines below multiply by it. For {2, 0,
    // 0, 4, 6, 8} it is 1/8, and the inverse is {0.5, 0, 0, 0.25, -3, -2}.
    const float determinant = 1 / (t.a * t.d - t.b * t.c);
    return __CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c,
                                   determinant * t.a, determinant * (t.c * t.ty - t.d * t.tx),
                                   determinant * (t.b * t.tx - t.a * t.ty));
}

// The caller provides room for 16 floats. The translation lands in the fourth column, and the 1 in
// m[10] lets z pass through unchanged.
void CCAffineTransformToGLMatrix(const CCAffineTransform& t, float* m) {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[12] = t.tx;
    m[13] = t.ty;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

// Only these six entries are read, so anything a matrix does to z, or any perspective in it, is
// dropped.
void CCAffineTransformFromGLMatrix(const float* m, CCAffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}
