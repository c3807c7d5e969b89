// CCTransformMath.cpp: record <-> transform conversions and record arithmetic.
#include "armature/utils/CCTransformMath.h"

#include <cmath>

#include "armature/datas/CCDatas.h"

// Skew y turns the x axis and skew x the y axis, so equal and opposite skews make a plain
// rotation. A null node leaves the transform as it was.
void CCTransformMath::dataToTransform(CCBaseData* node, CCAffineTransform& transform) {
    if (node == nullptr) return;
    const double skewX = node->skewX;
    const double skewY = node->skewY;
    transform.a = static_cast<float>(node->scaleX * std::cos(skewY));
    transform.b = static_cast<float>(node->scaleX * std::sin(skewY));
    transform.c = static_cast<float>(node->scaleY * std::sin(skewX));
    transform.d = static_cast<float>(node->scaleY * std::cos(skewX));
    transform.tx = node->x;
    transform.ty = node->y;
}

void CCTransformMath::transformToData(const CCAffineTransform& transform, CCBaseData* node) {
    if (node == nullptr) return;
    // (c, d) is where (0, 1) goes, (a, b) where (1, 0) goes.
    node->skewX = -(std::atan2(transform.d, transform.c) - 1.5707964f);
    // Scales come out of the square roots below as zero or more, so a mirrored axis returns as a
    // turn: scaleX -1 with no skew becomes scaleX 1 with skewY pi, the same matrix.
    node->skewY = std::atan2(transform.b, transform.a);
    node->scaleX = std::sqrt(transform.a * transform.a + transform.b * transform.b);
    node->scaleY = std::sqrt(transform.c * transform.c + transform.d * transform.d);
    node->x = transform.tx;
    node->y = transform.ty;
}

void CCTransformMath::relativeToParent(CCBaseData* node, CCBaseData* parentNode) {
    if (node == nullptr || parentNode == nullptr) return;
    CCAffineTransform own = CCAffineTransformMakeIdentity();
    CCAffineTransform parent = CCAffineTransformMakeIdentity();
    dataToTransform(node, own);
    dataToTransform(parentNode, parent);
    // Applies the node's transform first, then undoes the parent's: a node at x = 15 under an
    // unscaled parent at x = 10 ends at 5. Both records were already read, so node can be
    // overwritten. The parent's scales must not be 0, or it has no inverse.
    transformToData(CCAffineTransformConcat(own, CCAffineTransformInvert(parent)), node);
}

// Scales are summed, not multiplied, so one side should be a difference: 1 plus 0.5 gives 1.5.
void CCTransformMath::addData(CCBaseData* node, CCBaseData* other) {
    if (node == nullptr || other == nullptr) return;
    node->x += other->x;
    node->y += other->y;
    node->skewX += other->skewX;
    node->skewY += other->skewY;
    node->scaleX += other->scaleX;
    node->scaleY += other->scaleY;
}

void CCTransformMath::subtractData(CCBaseData* node, CCBaseData* other) {
    if (node == nullptr || other == nullptr) return;
    node->x -= other->x;
    node->y -= other->y;
    node->skewX -= other->skewX;
    node->skewY -= other->skewY;
    node->scaleX -= other->scaleX;
    node->scaleY -= other->scaleY;
}
