/*
 * Turns contours into polygon shapes on one physics body and keeps them in step with a transform.
 * Contours are gathered first, setBody() then makes shapes for those it finds, setActive() moves
 * the shapes in and out of the body's space, and applyTransform() rewrites their vertices. The
 * list of ColliderBody objects links a contour to its shape, and setBody() and setActive() both
 * rely on syncSpace() to match the space to the active flag.
 */
#include "armature/physics/CCColliderDetector.h"

#include <vector>

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include "armature/CCBone.h"
#include "armature/datas/CCDatas.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/CCArray.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"

ColliderBody::ColliderBody(CCContourData* contourData) : m_pShape(nullptr), m_pContourData(contourData) {
    CC_SAFE_RETAIN(m_pContourData);
}

ColliderBody::~ColliderBody() { CC_SAFE_RELEASE(m_pContourData); }

CCColliderDetector* CCColliderDetector::create() {
    CCColliderDetector* detector = new CCColliderDetector();
    return autoreleasedOrDeleted(detector, detector->init());
}

CCColliderDetector* CCColliderDetector::create(CCBone* bone) {
    CCColliderDetector* detector = new CCColliderDetector();
    return autoreleasedOrDeleted(detector, detector->init(bone));
}

CCColliderDetector::CCColliderDetector()
    : m_pColliderBodyList(nullptr), m_pBone(nullptr), m_pBody(nullptr), m_bActive(false) {}

CCColliderDetector::~CCColliderDetector() {
    // The shapes go first: freeShapes() finds them through the list, and ColliderBody does not
    // free its own.
    freeShapes();
    if (m_pColliderBodyList != nullptr) {
        m_pColliderBodyList->removeAllObjects();
        m_pColliderBodyList->release();
    }
}

bool CCColliderDetector::init() {
    CC_SAFE_RELEASE(m_pColliderBodyList);
    m_pColliderBodyList = new CCArray();
    m_pColliderBodyList->init();
    return true;
}

bool CCColliderDetector::init(CCBone* bone) {
    init();
    setBone(bone);
    return true;
}

void CCColliderDetector::addContour(CCContourData* contourData) {
    if (contourData == nullptr) return;
    // The array's reference is the one that stays after release(). No shape is made here: a
    // contour added once a body is set gets one only when setBody() receives a different body.
    ColliderBody* body = new ColliderBody(contourData);
    m_pColliderBodyList->addObject(body);
    body->release();
}

void CCColliderDetector::addContourList(CCArray* contourDataList) {
    if (contourDataList == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(contourDataList, object) { addContour(static_cast<CCContourData*>(object)); }
}

void CCColliderDetector::freeShapes() {
    if (m_pColliderBodyList == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pColliderBodyList, object) {
        ColliderBody* colliderBody = static_cast<ColliderBody*>(object);
        cpShape* shape = colliderBody->getShape();
        if (shape == nullptr) continue;
        cpSpace* space = cpShapeGetSpace(shape);
        // A shape that is in a space must leave it before being freed, or the space would keep a
        // dangling pointer. The shapes of an inactive detector are in none.
        if (space != nullptr && cpSpaceContainsShape(space, shape)) cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
        colliderBody->setShape(nullptr);
    }
}

// Each shape is in the body's space exactly while the detector is active; the
// physics library refuses a shape added twice.
void CCColliderDetector::syncSpace() {
    if (m_pBody == nullptr) return;
    // While the body itself is in no space, its shapes stay out even when the detector is active;
    // they wait for a later call.
    cpSpace* space = cpBodyGetSpace(m_pBody);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pColliderBodyList, object) {
        cpShape* shape = static_cast<ColliderBody*>(object)->getShape();
        if (shape == nullptr) continue;
        cpSpace* current = cpShapeGetSpace(shape);
        if (m_bActive && current == nullptr && space != nullptr) {
            cpSpaceAddShape(space, shape);
        } else if (!m_bActive && current != nullptr && cpSpaceContainsShape(current, shape)) {
            cpSpaceRemoveShape(current, shape);
        }
    }
}

void CCColliderDetector::setBody(cpBody* body) {
    if (body == m_pBody) return;
    freeShapes();
    m_pBody = body;
    if (m_pBody == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pColliderBodyList, object) {
        ColliderBody* colliderBody = static_cast<ColliderBody*>(object);
        CCArray& vertices = colliderBody->getContourData()->vertices;
        const int n = static_cast<int>(vertices.count());
        if (n < 3) {
            CCLog("armature collider: a contour of %d vertices makes no shape", n);
            continue;
        }
        std::vector<cpVect> verts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            CCContourVertex2* v = static_cast<CCContourVertex2*>(vertices.objectAtIndex(static_cast<unsigned int>(i)));
            // Filled from the back: of 4 vertices, number 0 goes to slot 3. cpPolyShapeNew() takes
            // the convex hull of the points, so a concave contour collides as its hull.
            verts[static_cast<size_t>(n - 1 - i)] = cpv(v->x, v->y);
        }
        cpShape* shape = cpPolyShapeNew(m_pBody, n, verts.data(), cpTransformIdentity, 0);
        cpShapeSetSensor(shape, cpTrue);
        // Taken from m_pBone now: a later setBone() does not reach shapes already made.
        cpShapeSetUserData(shape, m_pBone);
        colliderBody->setShape(shape);
    }
    // Needed for a detector that is already active, since setActive(true) would then return
    // without syncing.
    syncSpace();
}

void CCColliderDetector::setActive(bool active) {
    if (active == m_bActive) return;
    m_bActive = active;
    syncSpace();
}

// Each call starts from the contour's own vertices, so transforms do not add up: under a shift of
// (5, 2), vertex (10, 0) goes to (15, 2) however often it is applied. Shapes of an inactive
// detector keep their last place until a call made while it is active.
void CCColliderDetector::applyTransform(const CCAffineTransform& t) {
    if (!m_bActive) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pColliderBodyList, object) {
        ColliderBody* colliderBody = static_cast<ColliderBody*>(object);
        cpShape* shape = colliderBody->getShape();
        if (shape == nullptr) continue;
        CCArray& vertices = colliderBody->getContourData()->vertices;
        const int n = static_cast<int>(vertices.count());
        std::vector<cpVect> verts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            CCContourVertex2* v = static_cast<CCContourVertex2*>(vertices.objectAtIndex(static_cast<unsigned int>(i)));
            const CCPoint p = CCPointApplyAffineTransform(ccp(v->x, v->y), t);
            verts[static_cast<size_t>(i)] = cpv(p.x, p.y);
        }
        // One element more than the hull can hold: the physics library's hull
        // search reads the element after the last point it has placed (a value
        // it then does not use), which lies past an array of n.
        std::vector<cpVect> hull(static_cast<size_t>(n) + 1);
        // The hull can have fewer points than the contour: four corners and one inner point give
        // 4, not 5. It also restores the counter-clockwise winding that a mirroring transform
        // reverses, which matters because the raw setter below builds no hull of its own.
        const int count = cpConvexHull(n, verts.data(), hull.data(), nullptr, 0.0);
        // A contour flattened to a line or a point keeps its previous shape.
        if (count < 3) continue;
        // Recomputes the splitting planes (normal and distance of every edge).
        cpPolyShapeSetVertsRaw(shape, count, hull.data());
    }
}
