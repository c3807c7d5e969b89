// CCAffineTransform.h: 2D affine transforms and their application to points,
// sizes and rectangles.
#ifndef ENGINE_BASE_CCAFFINETRANSFORM_H
#define ENGINE_BASE_CCAFFINETRANSFORM_H

#include "base/CCGeometry.h"

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
inline CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx,
                                               float ty) {
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
inline CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    return __CCPointApplyAffineTransform(point, t);
}

// The linear part only: sizes do not move.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
inline CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    return __CCSizeApplyAffineTransform(size, t);
}

CCAffineTransform CCAffineTransformMakeIdentity();
// The axis-aligned bounding box of the four transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform);

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
// angle in radians.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& aTransform, float anAngle);
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// Exact comparison of all six members.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform is not guarded (its inverse holds infinities or NaNs).
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// The column-major 4x4 matrix of the transform, for the model-view stack.
void CCAffineTransformToGLMatrix(const CCAffineTransform& t, float* m16);
// The transform read back from such a matrix.
void CCAffineTransformFromGLMatrix(const float* m16, CCAffineTransform* t);

extern const CCAffineTransform CCAffineTransformIdentity;

#endif
