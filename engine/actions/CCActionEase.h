// CCActionEase.h: actions that run an inner interval action over the same
// duration but hand it a reshaped progress f(t): accelerating, decelerating,
// exponential, sine, elastic, bouncing or overshooting curves.
#ifndef ENGINE_ACTIONS_CCACTIONEASE_H
#define ENGINE_ACTIONS_CCACTIONEASE_H

#include "actions/CCActionInterval.h"

// Drives the inner action through update() only: the inner action's own
// elapsed time never advances. Every reverse is null when the inner action has
// none.
class CCActionEase : public CCActionInterval {
public:
    CCActionEase() : m_pInner(nullptr) {}
    ~CCActionEase() override;

    // Autoreleased; null when pAction is null.
    static CCActionEase* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    virtual CCActionInterval* getInnerAction() { return m_pInner; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void forgetTarget(CCNode* pNode) override;
    void update(float time) override;
    CCActionInterval* reverse() override;

protected:
    CCActionInterval* m_pInner;  // retained
};

// An ease with a rate (a power). The subclasses' copies carry the default tag.
class CCEaseRateAction : public CCActionEase {
public:
    CCEaseRateAction() : m_fRate(0.0f) {}

    // Autoreleased; null when pAction is null.
    static CCEaseRateAction* create(CCActionInterval* pAction, float fRate);
    bool initWithAction(CCActionInterval* pAction, float fRate);

    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

protected:
    float m_fRate;
};

class CCEaseIn : public CCEaseRateAction {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseIn* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseOut : public CCEaseRateAction {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseOut* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseInOut : public CCEaseRateAction {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseExponentialIn : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseExponentialIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseExponentialOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseExponentialOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseExponentialInOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseExponentialInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseSineIn : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseSineIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseSineOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseSineOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseSineInOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseSineInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// An ease with a period (the length of one oscillation, in progress units).
class CCEaseElastic : public CCActionEase {
public:
    CCEaseElastic() : m_fPeriod(0.3f) {}

    // Autoreleased; null when pAction is null or the period is one the curves
    // cannot use (not finite, or so large or so close to 0 that the wave's
    // phase overflows). 0 stands for the default period.
    static CCEaseElastic* create(CCActionInterval* pAction, float fPeriod = 0.3f);
    bool initWithAction(CCActionInterval* pAction, float fPeriod = 0.3f);

    float getPeriod() const { return m_fPeriod; }
    // A period the curves cannot use is refused (logged); the ease keeps its own.
    void setPeriod(float fPeriod);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Null: the elastic base has no reverse.
    CCActionInterval* reverse() override;

protected:
    float m_fPeriod;
};

class CCEaseElasticIn : public CCEaseElastic {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod = 0.3f);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseElasticOut : public CCEaseElastic {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod = 0.3f);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseElasticInOut : public CCEaseElastic {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod = 0.3f);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Provides the bounce curve shared by its subclasses.
class CCEaseBounce : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBounce* create(CCActionInterval* pAction);

    // The bounce curve: 0 at 0, 1 at 1, touching 1 three times on the way.
    float bounceTime(float time);

    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

class CCEaseBounceIn : public CCEaseBounce {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBounceIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseBounceOut : public CCEaseBounce {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBounceOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseBounceInOut : public CCEaseBounce {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBounceInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseBackIn : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBackIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseBackOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBackOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCEaseBackInOut : public CCActionEase {
public:
    // Autoreleased; null when pAction is null.
    static CCEaseBackInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

#endif
