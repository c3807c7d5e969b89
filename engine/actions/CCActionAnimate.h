// CCActionAnimate.h: the action that plays a frame animation on a sprite.
#ifndef ENGINE_ACTIONS_CCACTIONANIMATE_H
#define ENGINE_ACTIONS_CCACTIONANIMATE_H

#include <vector>

#include "actions/CCActionInterval.h"

class CCAnimation;
class CCSpriteFrame;

// Shows each frame of the animation on the target sprite when its share of a
// loop has passed. A target that is not a sprite is left alone.
class CCAnimate : public CCActionInterval {
public:
    CCAnimate();
    ~CCAnimate() override;

    // Autoreleased; null for a null animation.
    static CCAnimate* create(CCAnimation* pAnimation);
    bool initWithAnimation(CCAnimation* pAnimation);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    // The frames in reverse order (copies), same delay, loops and restore flag.
    CCActionInterval* reverse() override;

    virtual CCAnimation* getAnimation() { return m_pAnimation; }
    virtual void setAnimation(CCAnimation* pAnimation);

protected:
    CCAnimation* m_pAnimation;       // retained
    std::vector<float> m_splitTimes;  // per frame, share of one loop before it shows
    int m_nNextFrame;
    CCSpriteFrame* m_pOrigFrame;  // retained
    unsigned int m_uExecutedLoops;
};

#endif  // ENGINE_ACTIONS_CCACTIONANIMATE_H
