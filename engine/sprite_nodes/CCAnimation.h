// CCAnimation.h: frame animations: a list of sprite frames, each shown for a
// number of time units, with the length of a unit, a loop count and whether
// the sprite's original frame comes back at the end.
#ifndef ENGINE_SPRITE_NODES_CCANIMATION_H
#define ENGINE_SPRITE_NODES_CCANIMATION_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCArray;
class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame();
    ~CCAnimationFrame() override;

    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    virtual CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float fDelayUnits) { m_fDelayUnits = fDelayUnits; }
    virtual CCDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* pUserInfo);

    // Owned by the caller; the sprite frame and the user info are copied.
    CCObject* copyWithZone(CCZone* pZone) override;

private:
    CCSpriteFrame* m_pSpriteFrame;  // retained
    float m_fDelayUnits;
    CCDictionary* m_pUserInfo;  // retained
};

class CCAnimation : public CCObject {
public:
    CCAnimation();
    ~CCAnimation() override;

    // Each autoreleased; null when initialisation fails.
    static CCAnimation* create();
    // The sprite frames are referenced, not copied; each lasts one unit. A null
    // array gives an empty animation.
    static CCAnimation* createWithSpriteFrames(CCArray* arrayOfSpriteFrameNames, float delay = 0.0f);
    // The animation frames are copied.
    static CCAnimation* create(CCArray* arrayOfAnimationFrames, float delayPerUnit,
                               unsigned int loops);

    bool init();
    bool initWithSpriteFrames(CCArray* pFrames, float delay = 0.0f);
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit,
                                 unsigned int loops);

    // One unit each. Null frames are ignored.
    void addSpriteFrame(CCSpriteFrame* pFrame);
    // A frame of the whole image; nothing (logged) when the image does not load.
    void addSpriteFrameWithFileName(const char* pszFileName);
    // Rect in points; nothing for a null texture.
    void addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect);

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float fDelayPerUnit) { m_fDelayPerUnit = fDelayPerUnit; }
    // Seconds of one loop: total delay units x delay per unit.
    virtual float getDuration();
    virtual CCArray* getFrames() { return m_pFrames; }
    // Does not recompute the total delay units.
    virtual void setFrames(CCArray* pFrames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool bRestore) { m_bRestoreOriginalFrame = bRestore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int uLoops) { m_uLoops = uLoops; }

    // Owned by the caller; the frames are copies.
    CCObject* copyWithZone(CCZone* pZone) override;

private:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;
    CCArray* m_pFrames;  // of CCAnimationFrame, retained
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;
};

#endif  // ENGINE_SPRITE_NODES_CCANIMATION_H
