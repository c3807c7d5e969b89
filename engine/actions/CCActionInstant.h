// CCActionInstant.h: actions that take effect in a single step (show, hide,
// flip, place) and the call-function actions, which call native code or a
// script function from a point of a timeline.
#ifndef ENGINE_ACTIONS_CCACTIONINSTANT_H
#define ENGINE_ACTIONS_CCACTIONINSTANT_H

#include "actions/CCAction.h"
#include "base/CCGeometry.h"
#include "director/TypeInfo.h"

// Done at once: step() calls update(1). Nothing happens at start.
class CCActionInstant : public CCFiniteTimeAction {
public:
    CCObject* copyWithZone(CCZone* pZone) override;
    bool isDone() override;
    void step(float dt) override;
    void update(float time) override;
    // An autoreleased copy.
    CCFiniteTimeAction* reverse() override;
};

class CCShow : public CCActionInstant {
public:
    // Autoreleased.
    static CCShow* create();

    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCHide : public CCActionInstant {
public:
    // Autoreleased.
    static CCHide* create();

    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    // Autoreleased.
    static CCToggleVisibility* create();

    void update(float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

// Flips a sprite; any other target is left unchanged.
class CCFlipX : public CCActionInstant {
public:
    CCFlipX() : m_bFlipX(false) {}

    // Autoreleased.
    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);

    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bFlipX;
};

// Flips a sprite; any other target is left unchanged.
class CCFlipY : public CCActionInstant {
public:
    CCFlipY() : m_bFlipY(false) {}

    // Autoreleased.
    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);

    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bFlipY;
};

class CCPlace : public CCActionInstant {
public:
    // Autoreleased.
    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);

    void update(float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    CCPoint m_tPosition;
};

// Calls a member function of a selector target, then the script handler (a
// reference given out by the script engine, which this action owns from then on).
class CCCallFunc : public CCActionInstant {
public:
    CCCallFunc();
    ~CCCallFunc() override;

    // Autoreleased. pSelectorTarget is retained until the action is destroyed.
    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    // Autoreleased. Handler 0 gives an action that does nothing when run.
    static CCCallFunc* create(int nHandler);

    // Retains the new selector target, releases the old one.
    virtual bool initWithTarget(CCObject* pSelectorTarget);
    // Calls the native callback (when set) and then the script handler (when set).
    virtual void execute();

    void update(float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;

    int getScriptHandler() const { return m_nScriptHandler; }
    CCObject* getTargetCallback() { return m_pSelectorTarget; }
    void setTargetCallback(CCObject* pSelectorTarget);

protected:
    CCObject* m_pSelectorTarget;  // retained, may be null
    int m_nScriptHandler;         // 0: none
    SEL_CallFunc m_pCallFunc;     // null: none
};

// As CCCallFunc, but the native callback and the script handler receive the
// node the action runs on.
class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    CCCallFuncN() : m_pCallFuncN(nullptr) {}

    // Autoreleased. pSelectorTarget is retained until the action is destroyed.
    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    // Autoreleased. Handler 0 gives an action that does nothing when run.
    static CCCallFuncN* create(int nHandler);

    unsigned int getClassTypeInfo() override;

    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);

    void execute() override;
    CCObject* copyWithZone(CCZone* pZone) override;

protected:
    SEL_CallFuncN m_pCallFuncN;  // null: none
};

#endif
