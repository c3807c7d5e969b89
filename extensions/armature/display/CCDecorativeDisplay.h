// CCDecorativeDisplay.h: one display a bone can show: its data, the node built
// for it and its collision contours.
#ifndef EXTENSIONS_ARMATURE_DISPLAY_CCDECORATIVEDISPLAY_H
#define EXTENSIONS_ARMATURE_DISPLAY_CCDECORATIVEDISPLAY_H

#include "base/CCObject.h"

class CCColliderDetector;
class CCDisplayData;
class CCNode;

class CCDecorativeDisplay : public CCObject {
public:
    static CCDecorativeDisplay* create();

    CCDecorativeDisplay();
    ~CCDecorativeDisplay() override;

    virtual bool init() { return true; }
    // Each setter retains the new object and releases the old one.
    virtual CCNode* getDisplay() { return m_pDisplay; }
    virtual void setDisplay(CCNode* display);
    virtual CCDisplayData* getDisplayData() { return m_pDisplayData; }
    virtual void setDisplayData(CCDisplayData* data);
    virtual CCColliderDetector* getColliderDetector() { return m_pColliderDetector; }
    virtual void setColliderDetector(CCColliderDetector* detector);

private:
    CCNode* m_pDisplay;
    CCDisplayData* m_pDisplayData;
    CCColliderDetector* m_pColliderDetector;
};

#endif
