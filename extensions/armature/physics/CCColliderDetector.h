// CCColliderDetector.h: the collision contours of a bone's sprite display as
// sensor polygon shapes on the armature's physics body. Shapes are in the
// body's space exactly while their display is shown, move with the bone, and
// carry the bone as user data. Contact handling is the application's.
#ifndef EXTENSIONS_ARMATURE_PHYSICS_CCCOLLIDERDETECTOR_H
#define EXTENSIONS_ARMATURE_PHYSICS_CCCOLLIDERDETECTOR_H

#include "base/CCAffineTransform.h"
#include "base/CCObject.h"

class CCArray;
class CCBone;
class CCContourData;
struct cpBody;
struct cpShape;

class ColliderBody : public CCObject {
public:
    explicit ColliderBody(CCContourData* contourData);
    ~ColliderBody() override;

    // Owned by the detector, which frees it with its body.
    virtual cpShape* getShape() { return m_pShape; }
    virtual void setShape(cpShape* shape) { m_pShape = shape; }
    CCContourData* getContourData() { return m_pContourData; }

private:
    cpShape* m_pShape;
    CCContourData* m_pContourData;
};

class CCColliderDetector : public CCObject {
public:
    static CCColliderDetector* create();
    static CCColliderDetector* create(CCBone* bone);

    CCColliderDetector();
    // Removes its shapes from their space and frees them.
    ~CCColliderDetector() override;

    virtual bool init();
    virtual bool init(CCBone* bone);
    virtual CCBone* getBone() { return m_pBone; }
    virtual void setBone(CCBone* bone) { m_pBone = bone; }
    virtual cpBody* getBody() { return m_pBody; }
    // Frees the shapes made for an earlier body, then makes one sensor shape
    // per contour of three or more vertices on the new one (none for null).
    virtual void setBody(cpBody* body);

    void addContour(CCContourData* contourData);
    void addContourList(CCArray* contourDataList);
    CCArray* getColliderBodyList() { return m_pColliderBodyList; }
    // Adds the shapes to the body's space, or takes them out.
    void setActive(bool active);
    bool getActive() const { return m_bActive; }
    void applyTransform(const CCAffineTransform& t);

private:
    void freeShapes();
    void syncSpace();

    CCArray* m_pColliderBodyList;
    CCBone* m_pBone;
    cpBody* m_pBody;
    bool m_bActive;
};

#endif
