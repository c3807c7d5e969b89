// CCDisplayManager.h: a bone's displays, which one is shown (-1 for none), the
// shown node and its visibility, and the hit test of a shown sprite. The shown
// node is never put in the scene graph: the armature draws it.
#ifndef EXTENSIONS_ARMATURE_DISPLAY_CCDISPLAYMANAGER_H
#define EXTENSIONS_ARMATURE_DISPLAY_CCDISPLAYMANAGER_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCArray;
class CCBone;
class CCBoneData;
class CCDecorativeDisplay;
class CCNode;

class CCDisplayManager : public CCObject {
public:
    static CCDisplayManager* create(CCBone* bone);

    CCDisplayManager();
    ~CCDisplayManager() override;

    bool init(CCBone* bone);
    virtual void buildDisplayList(CCBoneData* boneData);
    virtual void setCurrentDecorativeDisplay(CCDecorativeDisplay* display);
    virtual CCDecorativeDisplay* getCurrentDecorativeDisplay() { return m_pCurrentDecoDisplay; }
    // Null for an index outside the list.
    virtual CCDecorativeDisplay* getDecorativeDisplay(int index);
    virtual void setVisible(bool visible);
    virtual bool isVisible() { return m_bVisible; }
    virtual bool hitTest(const CCPoint& point);
    virtual bool hitTest(float x, float y);
    virtual bool isDisplayForced() { return m_bForceChangeDisplay; }
    virtual void setDisplayForced(bool force) { m_bForceChangeDisplay = force; }

    // An index at or past the number of displays hides the bone (logged once).
    void switchDisplay(int index, bool force);
    CCArray* getDecorativeDisplayList() { return m_pDecoDisplayList; }
    CCNode* getDisplayNode() { return m_pDisplayRenderNode; }
    int getCurrentDisplayIndex() { return m_iDisplayIndex; }
    // In the armature's space; the zero rectangle when nothing is shown.
    CCRect displayBoundingBox();

private:
    CCArray* m_pDecoDisplayList;
    CCNode* m_pDisplayRenderNode;
    CCDecorativeDisplay* m_pCurrentDecoDisplay;
    int m_iDisplayIndex;
    bool m_bForceChangeDisplay;
    bool m_bVisible;
    CCBone* m_pBone;
};

// Whether the world point falls in the sprite's content rectangle (edges
// included); out receives the point in the sprite's space.
class CCSprite;
bool spriteContainsPoint(CCSprite* sprite, const CCPoint& point, CCPoint& out);

#endif
