// CCAction.cpp: the action root classes, CCSpeed and CCFollow.
#include "actions/CCAction.h"

#include <cmath>
#include <cstdio>

#include "actions/ActionCopy.h"
#include "actions/CCActionInterval.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

// Implements the base action's lifecycle and two actions built on it: one passes scaled time to an
// inner action, the other moves its target against a followed node. Starting an action sets the
// target that its steps work on, and stopping or forgetting clears it. Copies are filled in
// through a shared zone, so that each class level writes its part into one object. Wrappers record
// how deeply they nest and refuse to go beyond a limit.
CCAction::CCAction()
    : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kCCActionTagInvalid), m_uNesting(0) {}

CCAction::~CCAction() = default;

CCAction* CCAction::create() {
    CCAction* action = new CCAction();
    action->autorelease();
    return action;
}

const char* CCAction::description() {
    // The buffer is shared by all calls, so a returned text lasts only until the next one.
    static char s_buffer[64];
    snprintf(s_buffer, sizeof(s_buffer), "<CCAction | Tag = %d>", m_nTag);
    return s_buffer;
}

CCObject* CCAction::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCAction> z(pZone);
    z.copy()->m_nTag = m_nTag;
    return z.copy();
}

// Sets this action's depth to one more than the deeper of the two it holds, a null counting as 0:
// depths 2 and 4 give 5. At the limit it returns false and leaves m_uNesting as it was.
bool CCAction::nestAround(const char* who, const CCAction* pOne, const CCAction* pTwo) {
    const unsigned int one = pOne ? pOne->m_uNesting : 0;
    const unsigned int two = pTwo ? pTwo->m_uNesting : 0;
    const unsigned int deepest = one > two ? one : two;
    if (deepest >= kCCActionMaxNesting) {
        CCLog("%s: the actions held are nested %u deep; at most %u levels are run", who, deepest,
              kCCActionMaxNesting);
        return false;
    }
    m_uNesting = deepest + 1;
    return true;
}

void CCAction::startWithTarget(CCNode* aTarget) {
    m_pOriginalTarget = m_pTarget = aTarget;
}

void CCAction::stop() { m_pTarget = nullptr; }

void CCAction::forgetTarget(CCNode* pNode) {
    // Another node's departure must not detach this action, so the target is cleared only when it
    // is pNode.
    if (m_pTarget == pNode) m_pTarget = nullptr;
}

bool CCAction::isDone() { return true; }

void CCAction::step(float dt) { CC_UNUSED_PARAM(dt); }

void CCAction::update(float time) { CC_UNUSED_PARAM(time); }

CCFiniteTimeAction* CCFiniteTimeAction::reverse() { return nullptr; }

CCSpeed::~CCSpeed() { CC_SAFE_RELEASE(m_pInnerAction); }

CCSpeed* CCSpeed::create(CCActionInterval* pAction, float fSpeed) {
    CCSpeed* ret = new CCSpeed();
    return autoreleasedOrDeleted(ret, ret->initWithAction(pAction, fSpeed));
}

bool CCSpeed::initWithAction(CCActionInterval* pAction, float fSpeed) {
    if (!pAction) {
        return false;
    }
    if (!std::isfinite(fSpeed)) {
        CCLogCall("CCSpeed: refused speed %g", static_cast<double>(fSpeed));
        return false;
    }
    // The checks all come before the first change, so a refused call leaves the present inner
    // action and speed in place.
    if (!nestAround("CCSpeed", pAction)) {
        return false;
    }
    // Retained before the old one is released, because both may be the same action or the old one
    // may hold the last reference to the new.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
    m_fSpeed = fSpeed;
    return true;
}

CCObject* CCSpeed::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSpeed> z(pZone);
    // Passing z.zone() rather than pZone makes the base class write the tag into this copy; given
    // a null zone it would create a separate CCAction.
    CCAction::copyWithZone(z.zone());
    CCActionInterval* inner = static_cast<CCActionInterval*>(m_pInnerAction->copy());
    // Balances the reference that copy() returned, since initWithAction takes its own.
    inner->autorelease();
    z.copy()->initWithAction(inner, m_fSpeed);
    return z.copy();
}

void CCSpeed::startWithTarget(CCNode* pTarget) {
    CCAction::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCSpeed::stop() {
    m_pInnerAction->stop();
    CCAction::stop();
}

void CCSpeed::forgetTarget(CCNode* pNode) {
    if (m_pInnerAction != nullptr) m_pInnerAction->forgetTarget(pNode);
    CCAction::forgetTarget(pNode);
}

void CCSpeed::setSpeed(float fSpeed) {
    if (!std::isfinite(fSpeed)) {
        CCLogCall("CCSpeed::setSpeed: refused speed %g", static_cast<double>(fSpeed));
        return;
    }
    m_fSpeed = fSpeed;
}

// Speed scales the time handed on: a dt of 0.5 at speed 2 steps the inner action by 1.0, and speed
// 0 gives it no time at all. The inner action alone decides when the whole is done.
void CCSpeed::step(float dt) { m_pInnerAction->step(dt * m_fSpeed); }

bool CCSpeed::isDone() { return m_pInnerAction->isDone(); }

CCSpeed* CCSpeed::reverse() {
    // An inner action without a reverse gives none (rather than a speed around nothing).
    CCActionInterval* innerReverse = dynamic_cast<CCActionInterval*>(m_pInnerAction->reverse());
    // The cast gives null both when there is no reverse and when the reverse is not an interval
    // action.
    if (!innerReverse) {
        return nullptr;
    }
    return CCSpeed::create(innerReverse, m_fSpeed);
}

void CCSpeed::setInnerAction(CCActionInterval* pAction) {
    if (m_pInnerAction != pAction) {
        CC_SAFE_RETAIN(pAction);
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = pAction;
    }
}

CCFollow::CCFollow()
    : m_pobFollowedNode(nullptr),
      m_bBoundarySet(false),
      m_bBoundaryFullyCovered(false),
      m_fLeftBoundary(0.0f),
      m_fRightBoundary(0.0f),
      m_fTopBoundary(0.0f),
      m_fBottomBoundary(0.0f) {}

CCFollow::~CCFollow() { CC_SAFE_RELEASE(m_pobFollowedNode); }

CCFollow* CCFollow::create(CCNode* pFollowedNode, const CCRect& rect) {
    CCFollow* follow = new CCFollow();
    return autoreleasedOrDeleted(follow, follow->initWithTarget(pFollowedNode, rect));
}

bool CCFollow::initWithTarget(CCNode* pFollowedNode, const CCRect& rect) {
    CC_SAFE_RETAIN(pFollowedNode);
    CC_SAFE_RELEASE(m_pobFollowedNode);
    m_pobFollowedNode = pFollowedNode;
    m_obWorldRect = rect;
    // An all-zero rectangle means no boundary.
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;

    // The screen size is read once here, so a later change of window size does not move the bounds
    // of an action already set up.
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);

    if (m_bBoundarySet) {
        // The bounds limit the target's position, not the followed node's. With a 480-wide screen
        // and a world from x 0 to 1000, left is -520 and right is 0, so the view never passes
        // either edge.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);

        // A world narrower (or lower) than the screen is centred.
        if (m_fRightBoundary < m_fLeftBoundary) {
            // A 300-wide world at x 0 on a 480-wide screen gives left 180 and right 0; both become
            // 90, which leaves 90 free on either side.
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        }
        if (m_fTopBoundary < m_fBottomBoundary) {
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        }
        // Both axes have a single permitted value, as also happens when the world is exactly the
        // screen's size. step() then leaves the target where it is.
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) {
            m_bBoundaryFullyCovered = true;
        }
        // A side that is not a number, or both bounds of an axis at the same
        // infinity, would put the target there: such a world bounds nothing,
        // and the node is followed as without one.
        const auto noPlace = [](float low, float high) {
            // One infinite bound is accepted: a world of infinite width from x 0 gives -infinity
            // and 0, which leaves that side open.
            return std::isnan(low) || std::isnan(high) || (std::isinf(low) && low == high);
        };
        if (noPlace(m_fLeftBoundary, m_fRightBoundary) || noPlace(m_fBottomBoundary, m_fTopBoundary)) {
            CCLogCall("CCFollow: world (%g, %g, %g, %g) leaves the followed node no place; it is followed without bounds",
                      static_cast<double>(rect.origin.x), static_cast<double>(rect.origin.y),
                      static_cast<double>(rect.size.width), static_cast<double>(rect.size.height));
            m_bBoundarySet = false;
            m_bBoundaryFullyCovered = false;
        }
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFollow> z(pZone);
    CCAction::copyWithZone(z.zone());
    // The copy follows the same node within the same boundary: a copy without a
    // followed node could not step.
    z.copy()->initWithTarget(m_pobFollowedNode, m_obWorldRect);
    // initWithTarget has just derived the copy's bounds from the director's current window size,
    // so they can differ from this action's if that size has changed.
    z.copy()->m_bBoundarySet = m_bBoundarySet;
    return z.copy();
}

void CCFollow::step(float dt) {
    CC_UNUSED_PARAM(dt);
    // stop() and forgetTarget() clear m_pTarget, so a step that comes after either does nothing.
    if (!m_pobFollowedNode || !m_pTarget) {
        return;
    }
    if (m_bBoundarySet) {
        if (m_bBoundaryFullyCovered) {
            return;
        }
        const CCPoint tempPos = ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition());
        // With a half screen of 240 and bounds -520 to 0, a node at x 500 puts the target at -260;
        // at x 100 the wanted 140 is clamped to 0, and the node drifts off centre near the world's
        // edge.
        m_pTarget->setPosition(CCPoint(clampf(tempPos.x, m_fLeftBoundary, m_fRightBoundary),
                                       clampf(tempPos.y, m_fBottomBoundary, m_fTopBoundary)));
    } else {
        m_pTarget->setPosition(ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition()));
    }
}

// Following has no duration: it ends when the followed node is no longer running, or when there is
// none.
bool CCFollow::isDone() { return !m_pobFollowedNode || !m_pobFollowedNode->isRunning(); }

void CCFollow::stop() {
    m_pTarget = nullptr;
    CCAction::stop();
}
