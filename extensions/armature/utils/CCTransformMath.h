// CCTransformMath.h: stateless conversions between armature data records and
// affine transforms, and record arithmetic. Safe on any thread: the loader
// thread's XML decoding uses it while the main thread animates bones.
#ifndef EXTENSIONS_ARMATURE_UTILS_CCTRANSFORMMATH_H
#define EXTENSIONS_ARMATURE_UTILS_CCTRANSFORMMATH_H

#include "base/CCAffineTransform.h"

class CCBaseData;

class CCTransformMath {
public:
    // Skews in radians; the trigonometry runs in double precision.
    static void dataToTransform(CCBaseData* node, CCAffineTransform& transform);
    // Fills position, skews and scales only.
    static void transformToData(const CCAffineTransform& transform, CCBaseData* node);
    // Re-expresses node (in parent space) relative to parent.
    static void relativeToParent(CCBaseData* node, CCBaseData* parentNode);
    // Position, skews and scales only.
    static void addData(CCBaseData* node, CCBaseData* other);
    static void subtractData(CCBaseData* node, CCBaseData* other);
};

#endif
