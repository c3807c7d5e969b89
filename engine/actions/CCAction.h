// CCAction.h: the root of the action tree (CCAction, CCFiniteTimeAction) and the
// two actions built directly on it: CCSpeed and CCFollow.
#ifndef ENGINE_ACTIONS_CCACTION_H
#define ENGINE_ACTIONS_CCACTION_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCNode;
class CCActionInterval;

enum {
    kCCActionTagInvalid = -1
};

// How deep actions may hold actions. Starting, stepping, stopping, copying and
// reversing recurse through every level: far deeper (a script folding a list of
// hundreds of thousands of actions into a sequence) they ran past the stack.
const unsigned int kCCActionMaxNesting = 10000;

// Started on a target node, stepped once per frame, asked whether it is done,
// then stopped. Copies (copyWithZone) are owned by the caller.
class CCAction : public CCObject {
public:
    CCAction();
    ~CCAction() override;

    // Autoreleased.
    static CCAction* create();

    CCObject* copyWithZone(CCZone* pZone) override;

    virtual bool isDone();
    virtual void startWithTarget(CCNode* pTarget);
    // Clears the target; the original target stays set.
    virtual void stop();
    // Clears the target where it is pNode, here and in every action this one
    // holds: the node is going, and another action that holds this one may
    // still step it.
    virtual void forgetTarget(CCNode* pNode);
    // dt: seconds since the last frame.
    virtual void step(float dt);
    // time: the progress hook; 0..1 for timed actions.
    void update(float time) override;

    CCNode* getTarget() const { return m_pTarget; }
    void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }

    const char* description();

    // How many levels of actions this one holds: 0 for an action that holds none.
    unsigned int getNesting() const { return m_uNesting; }

protected:
    // For actions that hold others: true, with this action's nesting set one
    // above the deepest of them, when that stays within kCCActionMaxNesting;
    // otherwise false, logged for `who`. Null actions count as no level.
    bool nestAround(const char* who, const CCAction* pOne, const CCAction* pTwo = nullptr);

    CCNode* m_pOriginalTarget;  // not retained
    CCNode* m_pTarget;          // not retained
    int m_nTag;
    unsigned int m_uNesting;
};

// An action with a duration, which may have a reverse.
class CCFiniteTimeAction : public CCAction {
public:
    CCFiniteTimeAction() : m_fDuration(0) {}

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

    // A new autoreleased action that undoes this one, or null.
    virtual CCFiniteTimeAction* reverse();

protected:
    float m_fDuration;  // seconds
};

// Runs an interval action at a changed speed: speed 2 finishes in half the time,
// speed 0 freezes it.
class CCSpeed : public CCAction {
public:
    CCSpeed() : m_fSpeed(0.0f), m_pInnerAction(nullptr) {}
    ~CCSpeed() override;

    // Autoreleased; null when pAction is null or the speed is not a finite number.
    static CCSpeed* create(CCActionInterval* pAction, float fSpeed);
    bool initWithAction(CCActionInterval* pAction, float fSpeed);

    float getSpeed() const { return m_fSpeed; }
    // Takes effect on the next step. A speed that is not a finite number is
    // refused (logged): the inner action's time would never be a number again.
    void setSpeed(float fSpeed);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void forgetTarget(CCNode* pNode) override;
    void step(float dt) override;
    bool isDone() override;
    // Autoreleased; null when the inner action has no reverse.
    virtual CCSpeed* reverse();

    void setInnerAction(CCActionInterval* pAction);
    CCActionInterval* getInnerAction() const { return m_pInnerAction; }

protected:
    float m_fSpeed;
    CCActionInterval* m_pInnerAction;  // retained
};

// Keeps a followed node in view by moving the target (usually the layer that
// holds it) by the opposite amount, optionally clamped to a world boundary.
class CCFollow : public CCAction {
public:
    CCFollow();
    ~CCFollow() override;

    // Autoreleased. The zero rectangle means no boundary.
    static CCFollow* create(CCNode* pFollowedNode, const CCRect& rect = CCRect());
    bool initWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRect());

    bool isBoundarySet() const { return m_bBoundarySet; }
    // The historic spelling is kept: scripts call it by this name.
    void setBoudarySet(bool bValue) { m_bBoundarySet = bValue; }

    CCNode* getFollowedNode() const { return m_pobFollowedNode; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void step(float dt) override;
    bool isDone() override;
    void stop() override;

protected:
    CCNode* m_pobFollowedNode;  // retained
    bool m_bBoundarySet;
    bool m_bBoundaryFullyCovered;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
    // The rectangle given at initialisation, so that a copy can re-initialise.
    CCRect m_obWorldRect;
};

#endif
