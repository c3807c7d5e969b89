// CCActionInterval.cpp: progress from frame deltas for every timed action, and
// the composites that drive their children through update().
#include "actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "actions/ActionCopy.h"
#include "actions/CCActionInstant.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

namespace {

// Zero durations are stored as FLT_EPSILON so that progress never divides by 0.
float storedDuration(float d) { return d == 0 ? FLT_EPSILON : d; }

// What progress divides by. setDuration stores what it is given, 0 too: a
// composite shares its time out by the same divisor as its step.
float progressDuration(float d) { return std::max(d, FLT_EPSILON); }

// The actions of a script-made array, or false (said) when it holds none or
// anything else.
bool actionsOfArray(CCArray* array, const char* who, std::vector<CCFiniteTimeAction*>* out) {
    if (!array || array->count() == 0) {
        CCLogCall("%s: the list holds no actions; nothing made", who);
        return false;
    }
    for (unsigned int i = 0; i < array->count(); ++i) {
        CCFiniteTimeAction* action = dynamic_cast<CCFiniteTimeAction*>(array->objectAtIndex(i));
        if (!action) {
            CCLog("%s: element %u of the array is not a finite-time action", who, i);
            return false;
        }
        out->push_back(action);
    }
    return !out->empty();
}

// The left fold shared by the sequence and spawn builders: one action is paired
// with an ExtraAction, more nest as make(make(a, b), c) and so on.
template <class T>
T* foldActions(const std::vector<CCFiniteTimeAction*>& actions) {
    if (actions.empty() || !actions[0]) {
        return nullptr;
    }
    if (actions.size() == 1) {
        return T::createWithTwoActions(actions[0], ExtraAction::create());
    }
    CCFiniteTimeAction* prev = actions[0];
    for (size_t i = 1; i < actions.size(); ++i) {
        prev = T::createWithTwoActions(prev, actions[i]);
        if (!prev) {
            return nullptr;
        }
    }
    return static_cast<T*>(prev);
}

std::vector<CCFiniteTimeAction*> actionsOfList(CCFiniteTimeAction* first, va_list args) {
    std::vector<CCFiniteTimeAction*> actions;
    if (!first) {
        return actions;
    }
    actions.push_back(first);
    while (CCFiniteTimeAction* next = va_arg(args, CCFiniteTimeAction*)) {
        actions.push_back(next);
    }
    return actions;
}

CCActionInterval* asInterval(CCFiniteTimeAction* action) { return dynamic_cast<CCActionInterval*>(action); }

}  // namespace

// CCActionInterval

CCActionInterval* CCActionInterval::create(float d) {
    CCActionInterval* action = new CCActionInterval();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

bool CCActionInterval::initWithDuration(float d) {
    m_fDuration = storedDuration(d);
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCActionInterval> z(pZone);
    CCFiniteTimeAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration);
    return z.copy();
}

// The time is summed in double and compared as a float, as a float sum was.
bool CCActionInterval::isDone() { return static_cast<float>(m_elapsed) >= m_fDuration; }

namespace {

// The progress update is handed for a share t of the duration: t >= 1 and NaN
// both give 1.
inline float clampedProgress(float t) { return t > 0 ? (t < 1 ? t : 1.0f) : (std::isnan(t) ? 1.0f : 0.0f); }

}  // namespace

inline float CCActionInterval::shareAfterStep(float dt) {
    if (m_bFirstTick) {
        // The first frame's delta belongs to the frame before the start.
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    return static_cast<float>(m_elapsed) / progressDuration(m_fDuration);
}

void CCActionInterval::step(float dt) { this->update(clampedProgress(shareAfterStep(dt))); }

double CCActionInterval::fineProgressAfterStep(float dt) {
    const float progress = clampedProgress(shareAfterStep(dt));
    if (progress > 0 && progress < 1) {
        return std::min(m_elapsed / progressDuration(m_fDuration), std::nextafter(1.0, 0.0));
    }
    return progress;
}

void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0;
    m_bFirstTick = true;
    ++m_uStarts;
}

CCFiniteTimeAction* CCActionInterval::reverse() { return nullptr; }

void CCActionInterval::setAmplitudeRate(float amp) { CC_UNUSED_PARAM(amp); }

float CCActionInterval::getAmplitudeRate() { return 0; }

// CCSequence

CCSequence::CCSequence() : m_split(0.0f), m_last(-1) { m_pActions[0] = m_pActions[1] = nullptr; }

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    CCSequence* sequence = new CCSequence();
    return autoreleasedOrDeleted(sequence, sequence->initWithTwoActions(pActionOne, pActionTwo));
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCSequence* sequence = createWithVariableList(pAction1, args);
    va_end(args);
    return sequence;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return foldActions<CCSequence>(actionsOfList(pAction1, args));
}

CCSequence* CCSequence::create(CCArray* arrayOfActions) {
    std::vector<CCFiniteTimeAction*> actions;
    if (!actionsOfArray(arrayOfActions, "CCSequence::create", &actions)) {
        return nullptr;
    }
    return foldActions<CCSequence>(actions);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    if (!pActionOne || !pActionTwo) {
        CCLogCall("CCSequence: an action of the pair is null");
        return false;
    }
    if (!nestAround("CCSequence", pActionOne, pActionTwo)) {
        return false;
    }
    CCActionInterval::initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());
    pActionOne->retain();
    pActionTwo->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = pActionOne;
    m_pActions[1] = pActionTwo;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSequence> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithTwoActions(autoreleasedCopy(m_pActions[0]), autoreleasedCopy(m_pActions[1]));
    return z.copy();
}

void CCSequence::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_split = m_pActions[0]->getDuration() / progressDuration(m_fDuration);
    m_last = -1;
}

void CCSequence::stop() {
    if (m_last != -1) {
        m_pActions[m_last]->stop();
    }
    CCActionInterval::stop();
}

void CCSequence::forgetTarget(CCNode* pNode) {
    for (CCFiniteTimeAction* action : m_pActions) {
        if (action != nullptr) action->forgetTarget(pNode);
    }
    CCActionInterval::forgetTarget(pNode);
}

void CCSequence::update(float t) {
    // A call inside may start this sequence anew (a script running it again):
    // from then on the rest of this step is the old run's.
    const unsigned int run = m_uStarts;
    int found = 0;
    float newT = 0.0f;
    if (t < m_split) {
        found = 0;
        newT = m_split != 0 ? t / m_split : 1.0f;
    } else {
        found = 1;
        newT = m_split == 1 ? 1.0f : (t - m_split) / (1 - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // A first action skipped over in one frame still runs to its end.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time running backwards (a reversed or eased sequence): rewind the second.
        m_pActions[1]->update(0);
        m_pActions[1]->stop();
    }
    // The new run starts its children when their turn comes: the one the old
    // run ended above is stopped, the next one is not started.
    if (m_uStarts != run) return;

    // An instant action in a sequence runs once.
    if (found == m_last && m_pActions[found]->isDone()) {
        return;
    }
    if (found != m_last) {
        m_pActions[found]->startWithTarget(m_pTarget);
    }
    m_pActions[found]->update(newT);
    // Started anew by a call inside: the new run's place stands.
    if (m_uStarts != run) {
        return;
    }
    m_last = found;
}

CCActionInterval* CCSequence::reverse() {
    CCFiniteTimeAction* second = m_pActions[1]->reverse();
    CCFiniteTimeAction* first = m_pActions[0]->reverse();
    if (!first || !second) {
        return nullptr;
    }
    return CCSequence::createWithTwoActions(second, first);
}

// CCRepeat

CCRepeat::CCRepeat()
    : m_uTimes(0), m_uTotal(0), m_fNextDt(0), m_bActionInstant(false), m_pInnerAction(nullptr) {}

CCRepeat::~CCRepeat() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times) {
    CCRepeat* repeat = new CCRepeat();
    return autoreleasedOrDeleted(repeat, repeat->initWithAction(pAction, times));
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times) {
    if (!pAction) {
        CCLogCall("CCRepeat: the action is null");
        return false;
    }
    if (!nestAround("CCRepeat", pAction)) {
        return false;
    }
    CCActionInterval::initWithDuration(pAction->getDuration() * static_cast<float>(times));
    m_uTimes = times;
    setInnerAction(pAction);
    m_bActionInstant = dynamic_cast<CCActionInstant*>(pAction) != nullptr;
    if (m_bActionInstant && m_uTimes > 0) {
        // An instant runs once more than the loop below counts (at the start).
        m_uTimes -= 1;
    }
    m_uTotal = 0;
    return true;
}

unsigned int CCRepeat::requestedTimes() const { return m_bActionInstant ? m_uTimes + 1 : m_uTimes; }

void CCRepeat::setInnerAction(CCFiniteTimeAction* pAction) {
    if (m_pInnerAction != pAction) {
        CC_SAFE_RETAIN(pAction);
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = pAction;
    }
}

CCObject* CCRepeat::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCRepeat> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithAction(autoreleasedCopy(m_pInnerAction), requestedTimes());
    return z.copy();
}

void CCRepeat::startWithTarget(CCNode* pTarget) {
    m_uTotal = 0;
    m_fNextDt = static_cast<double>(m_pInnerAction->getDuration()) / progressDuration(m_fDuration);
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeat::stop() {
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeat::forgetTarget(CCNode* pNode) {
    if (m_pInnerAction != nullptr) m_pInnerAction->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

void CCRepeat::step(float dt) { advanceTo(fineProgressAfterStep(dt)); }

void CCRepeat::update(float t) { advanceTo(t); }

void CCRepeat::advanceTo(double t) {
    // The progress and the deadlines are kept in double: in floats, a count in
    // the millions left the rounds a progress step of a large part of a round
    // (the action stuttered), and the deadlines drifted off the rounds.
    const double share = static_cast<double>(m_pInnerAction->getDuration()) / progressDuration(m_fDuration);
    // The last deadline can land a hair above 1 (0.1 s ten times ends at
    // 1.0000001): the end of the action always ends the last round.
    if (t < m_fNextDt && t < 1.0) {
        // How far through the round under way t is: each round lasts the inner
        // action's duration. Time running back past the round's start (a
        // reversed or eased repeat) finds its place among all the rounds.
        const double roundStart = m_fNextDt - share;
        const double into = t >= roundStart && share > 0 ? (t - roundStart) / share
                                                          : std::fmod(t * static_cast<double>(m_uTimes), 1.0);
        m_pInnerAction->update(static_cast<float>(into));
        return;
    }
    // The last round is not restarted: a restarted relative action (a rotate or
    // move by) would otherwise run once more when it is finished below. A count
    // in the billions (a script's -1) makes one update run very many rounds, so
    // it runs a bounded number of them instead of looping for seconds.
    const unsigned int kMaxRoundsPerUpdate = 1u << 16;
    unsigned int rounds = 0;
    bool lastRoundEnded = false;
    const unsigned int run = m_uStarts;
    while (t > m_fNextDt && m_uTotal < m_uTimes && rounds < kMaxRoundsPerUpdate) {
        m_pInnerAction->update(1.0f);
        // Started anew by a call inside: the rest of this step was the old run's.
        if (m_uStarts != run) return;
        m_uTotal++;
        rounds++;
        if (m_uTotal == m_uTimes) {
            lastRoundEnded = true;
            break;
        }
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        // Each deadline from the count, not summed: millions of sums drift.
        m_fNextDt = share * (static_cast<double>(m_uTotal) + 1);
    }
    if (t >= 1.0 && m_uTotal < m_uTimes) {
        m_uTotal++;
    }
    // An instant action is neither reset nor updated here.
    if (m_bActionInstant) {
        return;
    }
    if (m_uTotal == m_uTimes) {
        if (!lastRoundEnded) m_pInnerAction->update(1.0f);
        // The inner action a new run started is not stopped.
        if (m_uStarts != run) return;
        m_pInnerAction->stop();
    } else {
        // The round under way began at next deadline - share: the inner action
        // is told how far through that round t is, as in the first branch.
        const double into = t - (m_fNextDt - share);
        m_pInnerAction->update(share > 0 ? static_cast<float>(std::min(1.0, std::max(0.0, into / share))) : 1.0f);
    }
}

bool CCRepeat::isDone() { return m_uTotal == m_uTimes; }

CCActionInterval* CCRepeat::reverse() {
    CCFiniteTimeAction* inner = m_pInnerAction->reverse();
    return inner ? CCRepeat::create(inner, requestedTimes()) : nullptr;
}

// CCRepeatForever

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction) {
    CCRepeatForever* repeat = new CCRepeatForever();
    return autoreleasedOrDeleted(repeat, repeat->initWithAction(pAction));
}

bool CCRepeatForever::initWithAction(CCActionInterval* pAction) {
    if (!pAction) {
        CCLogCall("CCRepeatForever: the action is null");
        return false;
    }
    if (!nestAround("CCRepeatForever", pAction)) {
        return false;
    }
    setInnerAction(pAction);
    return true;
}

void CCRepeatForever::setInnerAction(CCActionInterval* pAction) {
    if (m_pInnerAction != pAction) {
        CC_SAFE_RETAIN(pAction);
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = pAction;
    }
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCRepeatForever> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithAction(autoreleasedCopy(m_pInnerAction));
    // The interval copy stored FLT_EPSILON; a repeat-forever has no duration.
    z.copy()->m_fDuration = m_fDuration;
    return z.copy();
}

void CCRepeatForever::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::forgetTarget(CCNode* pNode) {
    if (m_pInnerAction != nullptr) m_pInnerAction->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

void CCRepeatForever::step(float dt) {
    const unsigned int run = m_uStarts;
    m_pInnerAction->step(dt);
    if (m_pInnerAction->isDone()) {
        // The overshoot carries into the next cycle.
        const float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_pInnerAction->step(0.0f);
        // Started anew by a call at the cycle's start: the overshoot was the
        // old run's, and the new run's first step is the next frame's.
        if (m_uStarts != run) return;
        m_pInnerAction->step(diff);
    }
}

bool CCRepeatForever::isDone() { return false; }

CCActionInterval* CCRepeatForever::reverse() {
    CCActionInterval* inner = asInterval(m_pInnerAction->reverse());
    return inner ? CCRepeatForever::create(inner) : nullptr;
}

// CCSpawn

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCSpawn* spawn = createWithVariableList(pAction1, args);
    va_end(args);
    return spawn;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return foldActions<CCSpawn>(actionsOfList(pAction1, args));
}

CCSpawn* CCSpawn::create(CCArray* arrayOfActions) {
    std::vector<CCFiniteTimeAction*> actions;
    if (!actionsOfArray(arrayOfActions, "CCSpawn::create", &actions)) {
        return nullptr;
    }
    return foldActions<CCSpawn>(actions);
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    CCSpawn* spawn = new CCSpawn();
    return autoreleasedOrDeleted(spawn, spawn->initWithTwoActions(pAction1, pAction2));
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    if (!pAction1 || !pAction2) {
        CCLogCall("CCSpawn: an action of the pair is null");
        return false;
    }
    if (!nestAround("CCSpawn", pAction1, pAction2)) {
        return false;
    }
    const float d1 = pAction1->getDuration();
    const float d2 = pAction2->getDuration();
    CCActionInterval::initWithDuration(std::max(d1, d2));

    CCFiniteTimeAction* one = pAction1;
    CCFiniteTimeAction* two = pAction2;
    if (d1 > d2) {
        two = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    }
    // The padding is one level more.
    if (!nestAround("CCSpawn", one, two)) {
        return false;
    }
    one->retain();
    two->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = one;
    m_pTwo = two;
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSpawn> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithTwoActions(autoreleasedCopy(m_pOne), autoreleasedCopy(m_pTwo));
    return z.copy();
}

void CCSpawn::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop() {
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::forgetTarget(CCNode* pNode) {
    if (m_pOne != nullptr) m_pOne->forgetTarget(pNode);
    if (m_pTwo != nullptr) m_pTwo->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

void CCSpawn::update(float t) {
    const unsigned int run = m_uStarts;
    if (m_pOne) {
        m_pOne->update(t);
    }
    // Started anew by a call inside: the second action's step was the old run's.
    if (m_uStarts != run) {
        return;
    }
    if (m_pTwo) {
        m_pTwo->update(t);
    }
}

CCActionInterval* CCSpawn::reverse() {
    // The padded children: the shorter action's reverse runs at the end.
    CCFiniteTimeAction* one = m_pOne->reverse();
    CCFiniteTimeAction* two = m_pTwo->reverse();
    if (!one || !two) {
        return nullptr;
    }
    return CCSpawn::createWithTwoActions(one, two);
}

// CCDelayTime

CCDelayTime* CCDelayTime::create(float d) {
    CCDelayTime* delay = new CCDelayTime();
    delay->initWithDuration(d);
    delay->autorelease();
    return delay;
}

CCObject* CCDelayTime::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCDelayTime> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    return z.copy();
}

void CCDelayTime::update(float t) { CC_UNUSED_PARAM(t); }

CCActionInterval* CCDelayTime::reverse() { return CCDelayTime::create(m_fDuration); }

// CCReverseTime

CCReverseTime::~CCReverseTime() { CC_SAFE_RELEASE(m_pOther); }

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* pAction) {
    CCReverseTime* reverse = new CCReverseTime();
    return autoreleasedOrDeleted(reverse, reverse->initWithAction(pAction));
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* pAction) {
    if (!pAction) {
        CCLogCall("CCReverseTime: the action is null");
        return false;
    }
    if (!nestAround("CCReverseTime", pAction)) {
        return false;
    }
    if (pAction == m_pOther) {
        return true;
    }
    CCActionInterval::initWithDuration(pAction->getDuration());
    pAction->retain();
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = pAction;
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCReverseTime> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithAction(autoreleasedCopy(m_pOther));
    return z.copy();
}

void CCReverseTime::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOther->startWithTarget(pTarget);
}

void CCReverseTime::stop() {
    m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::forgetTarget(CCNode* pNode) {
    if (m_pOther != nullptr) m_pOther->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

void CCReverseTime::update(float t) {
    if (m_pOther) {
        m_pOther->update(1 - t);
    }
}

CCFiniteTimeAction* CCReverseTime::reverse() { return autoreleasedCopy(m_pOther); }

// CCTargetedAction

CCTargetedAction::~CCTargetedAction() {
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    CCTargetedAction* action = new CCTargetedAction();
    return autoreleasedOrDeleted(action, action->initWithTarget(pTarget, pAction));
}

bool CCTargetedAction::initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    if (!pAction) {
        CCLogCall("CCTargetedAction: the action is null");
        return false;
    }
    if (!nestAround("CCTargetedAction", pAction)) {
        return false;
    }
    CCActionInterval::initWithDuration(pAction->getDuration());
    setForcedTarget(pTarget);
    if (m_pAction != pAction) {
        pAction->retain();
        CC_SAFE_RELEASE(m_pAction);
        m_pAction = pAction;
    }
    return true;
}

void CCTargetedAction::setForcedTarget(CCNode* pForcedTarget) {
    if (m_pForcedTarget == pForcedTarget) {
        return;
    }
    // The inner action does not retain the node it changes, this action does:
    // left on the old target, it would change that node after its release.
    const bool moveInner = m_bRunning && m_pAction != nullptr;
    if (moveInner && m_pForcedTarget) {
        m_pAction->stop();
    }
    CC_SAFE_RETAIN(pForcedTarget);
    CC_SAFE_RELEASE(m_pForcedTarget);
    m_pForcedTarget = pForcedTarget;
    if (moveInner && m_pForcedTarget) {
        m_pAction->startWithTarget(m_pForcedTarget);
    }
}

CCObject* CCTargetedAction::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCTargetedAction> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithTarget(m_pForcedTarget, autoreleasedCopy(m_pAction));
    return z.copy();
}

void CCTargetedAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_bRunning = true;
    // Actions are started on a node: without one the inner action is left alone.
    if (m_pForcedTarget) {
        m_pAction->startWithTarget(m_pForcedTarget);
    } else {
        CCLog("CCTargetedAction: no target node; the inner action does not run");
    }
}

void CCTargetedAction::stop() {
    if (m_pForcedTarget) {
        m_pAction->stop();
    }
    m_bRunning = false;
}

void CCTargetedAction::forgetTarget(CCNode* pNode) {
    if (m_pAction != nullptr) m_pAction->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

void CCTargetedAction::update(float t) {
    if (m_pForcedTarget) {
        m_pAction->update(t);
    }
}

// ExtraAction

ExtraAction* ExtraAction::create() {
    ExtraAction* action = new ExtraAction();
    action->autorelease();
    return action;
}

CCObject* ExtraAction::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    return new ExtraAction();
}

ExtraAction* ExtraAction::reverse() { return ExtraAction::create(); }

void ExtraAction::update(float time) { CC_UNUSED_PARAM(time); }

void ExtraAction::step(float dt) { CC_UNUSED_PARAM(dt); }
