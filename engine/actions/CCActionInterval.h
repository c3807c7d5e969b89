// CCActionInterval.h: the base of every action that lasts a time, and the
// composites that build timelines out of other actions (sequence, repeat,
// spawn) with their time wrappers (delay, reverse time, targeted).
#ifndef ENGINE_ACTIONS_CCACTIONINTERVAL_H
#define ENGINE_ACTIONS_CCACTIONINTERVAL_H

#include <cstdarg>

#include "actions/CCAction.h"

class CCArray;

// Turns the frame deltas it is stepped with into a progress from 0 to 1 for
// update(). The first step after a start always reports 0.
class CCActionInterval : public CCFiniteTimeAction {
public:
    CCActionInterval() : m_elapsed(0), m_bFirstTick(true), m_uStarts(0) {}

    // Autoreleased; changes nothing over its duration.
    static CCActionInterval* create(float d);
    // A duration of exactly 0 is stored as FLT_EPSILON.
    bool initWithDuration(float d);

    float getElapsed() const { return static_cast<float>(m_elapsed); }

    CCObject* copyWithZone(CCZone* pZone) override;
    bool isDone() override;
    void step(float dt) override;
    void startWithTarget(CCNode* pTarget) override;
    CCFiniteTimeAction* reverse() override;

    // Grid effects with an amplitude override the pair.
    virtual void setAmplitudeRate(float amp);
    virtual float getAmplitudeRate();

protected:
    // Takes the frame's time into the elapsed time and gives the share of the
    // duration it now makes (not yet clamped), as step does.
    float shareAfterStep(float dt);
    // Takes the frame's time in, as step does, and gives the progress step
    // hands update, in double (below 1 while the float one is).
    double fineProgressAfterStep(float dt);

    // Summed in double: in a float sum the frames of an action that lasts
    // days round to a grid that grows coarse, then stop moving it.
    double m_elapsed;
    bool m_bFirstTick;
    // Counts the starts. A composite whose child's call starts it anew (a
    // script running the same action again from its call-function) finds the
    // count changed and leaves the rest of its step, which was the old run's.
    unsigned int m_uStarts;
};

// Runs two actions one after the other; longer lists nest from the left.
class CCSequence : public CCActionInterval {
public:
    CCSequence();
    ~CCSequence() override;

    // Autoreleased. The list ends with null; null when the first action is null.
    static CCSequence* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSequence* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    // Null for an empty array or one holding anything but actions.
    static CCSequence* create(CCArray* arrayOfActions);
    // Null when either action is null.
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);
    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void stop() override;
    void update(float t) override;
    // Null when either child has no reverse.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pActions[2];  // retained
    float m_split;  // share of the duration taken by the first action
    int m_last;     // -1 none yet, 0 first, 1 second
};

// Repeats an action a number of times. An instant action runs one time fewer
// than requested.
class CCRepeat : public CCActionInterval {
public:
    CCRepeat();
    ~CCRepeat() override;

    // Autoreleased; null when pAction is null.
    static CCRepeat* create(CCFiniteTimeAction* pAction, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* pAction, unsigned int times);

    void setInnerAction(CCFiniteTimeAction* pAction);
    CCFiniteTimeAction* getInnerAction() { return m_pInnerAction; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void stop() override;
    // Its own clock keeps the progress in double, which a float cannot give a
    // count of millions of rounds.
    void step(float dt) override;
    void update(float t) override;
    bool isDone() override;
    // Null when the inner action has no reverse.
    CCActionInterval* reverse() override;

protected:
    // The count that was asked for (the stored count is one less for instants).
    unsigned int requestedTimes() const;
    // update for a progress t from 0 to 1.
    void advanceTo(double t);

    unsigned int m_uTimes;  // stored count
    unsigned int m_uTotal;  // repetitions completed
    double m_fNextDt;       // progress at which the current repetition ends
    bool m_bActionInstant;
    CCFiniteTimeAction* m_pInnerAction;  // retained
};

// Repeats an interval action until stopped; never reports done.
class CCRepeatForever : public CCActionInterval {
public:
    CCRepeatForever() : m_pInnerAction(nullptr) {}
    ~CCRepeatForever() override;

    // Autoreleased; null when pAction is null.
    static CCRepeatForever* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    void setInnerAction(CCActionInterval* pAction);
    CCActionInterval* getInnerAction() { return m_pInnerAction; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void step(float dt) override;
    bool isDone() override;
    // Null when the inner action has no reverse.
    CCActionInterval* reverse() override;

protected:
    CCActionInterval* m_pInnerAction;  // retained
};

// Runs two actions at the same time; the shorter one is padded with a delay.
class CCSpawn : public CCActionInterval {
public:
    CCSpawn() : m_pOne(nullptr), m_pTwo(nullptr) {}
    ~CCSpawn() override;

    // Autoreleased. The same rules as CCSequence's builders.
    static CCSpawn* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCSpawn* create(CCArray* arrayOfActions);
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);
    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void stop() override;
    void update(float t) override;
    // Null when either child has no reverse.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pOne;  // retained
    CCFiniteTimeAction* m_pTwo;  // retained
};

// Waits for its duration.
class CCDelayTime : public CCActionInterval {
public:
    // Autoreleased.
    static CCDelayTime* create(float d);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Plays an action backwards in time (update(1 - t)).
class CCReverseTime : public CCActionInterval {
public:
    CCReverseTime() : m_pOther(nullptr) {}
    ~CCReverseTime() override;

    // Autoreleased; null when pAction is null.
    static CCReverseTime* create(CCFiniteTimeAction* pAction);
    bool initWithAction(CCFiniteTimeAction* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void stop() override;
    void update(float t) override;
    // An autoreleased copy of the inner action.
    CCFiniteTimeAction* reverse() override;

protected:
    CCFiniteTimeAction* m_pOther;  // retained
};

// Runs an action on another node than the one it was started on.
class CCTargetedAction : public CCActionInterval {
public:
    CCTargetedAction() : m_pForcedTarget(nullptr), m_pAction(nullptr), m_bRunning(false) {}
    ~CCTargetedAction() override;

    // Autoreleased; null when pAction is null. pTarget may be null: the inner
    // action then runs on no node.
    static CCTargetedAction* create(CCNode* pTarget, CCFiniteTimeAction* pAction);
    bool initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    // Stops the inner action only: this action's own target stays set.
    void stop() override;
    void update(float t) override;

    virtual CCNode* getForcedTarget() { return m_pForcedTarget; }
    // While this action runs, the inner action leaves the old target and starts
    // over on the new one.
    virtual void setForcedTarget(CCNode* pForcedTarget);

protected:
    CCNode* m_pForcedTarget;        // retained, may be null
    CCFiniteTimeAction* m_pAction;  // retained
    bool m_bRunning;                // between startWithTarget and stop
};

// Pads a one-action sequence or spawn: lasts nothing and does nothing.
class ExtraAction : public CCFiniteTimeAction {
public:
    // Autoreleased.
    static ExtraAction* create();

    // Ignores the zone: always a new ExtraAction (with the default tag).
    CCObject* copyWithZone(CCZone* pZone) override;
    ExtraAction* reverse() override;
    void update(float time) override;
    void step(float dt) override;
};

#endif
