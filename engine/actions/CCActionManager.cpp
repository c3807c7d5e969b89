// CCActionManager.cpp: per-target action lists, stepped once per frame.
#include "actions/CCActionManager.h"

#include <cstdlib>
#include <vector>

#include <uthash.h>

#include "actions/CCAction.h"
#include "base/CCSet.h"
#include "base/ccCArray.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "support/TraceProfile.h"

// The actions of one target.
struct _hashElement {
    ccArray* actions;
    CCObject* target;  // retained; also the key
    unsigned int actionIndex;
    CCAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {
// A walk over the targets. The element it goes to next may be deleted by a
// release on the way (a target freed whose destructor takes another target's
// actions off): the deletion moves the walk on to the element after it. The
// walks under way (one may run inside another) keep their next elements in
// the manager, innermost last.
class WalkScope {
public:
    explicit WalkScope(std::vector<_hashElement*>& walks) : m_walks(walks), m_index(walks.size()) {
        m_walks.push_back(nullptr);
    }
    ~WalkScope() { m_walks.pop_back(); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    _hashElement*& next() { return m_walks[m_index]; }

private:
    std::vector<_hashElement*>& m_walks;
    size_t m_index;
};
// Moves on with each addAction call.
unsigned long long s_additions = 0;

}  // namespace

CCActionManager::CCActionManager()
    : m_pTargets(nullptr), m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false) {}

CCActionManager::~CCActionManager() { removeAllActions(); }

void CCActionManager::deleteHashElement(_hashElement* pElement) {
    CCObject* target = pElement->target;
    ccArray* actions = pElement->actions;
    for (_hashElement*& next : m_walkNext) {
        if (next == pElement) next = static_cast<_hashElement*>(pElement->hh.next);
    }
    HASH_DEL(m_pTargets, pElement);
    free(pElement);
    // The element is gone before anything is released: a destructor run by the
    // releases may call back into the manager.
    if (actions) {
        ccArrayFree(actions);
    }
    target->release();
}

void CCActionManager::actionAllocWithHashElement(_hashElement* pElement) {
    if (pElement->actions == nullptr) {
        pElement->actions = ccArrayNew(4);
    } else if (pElement->actions->num == pElement->actions->max) {
        ccArrayDoubleCapacity(pElement->actions);
    }
}

// An action taken off its target without a stop keeps pointing at the node,
// which only the element kept alive, and so may the actions it holds. Another
// action that holds the same object (a sequence or repeat running on another
// node) may still update it or them: they must find no node there. The action
// inside its own step keeps its node until it returns.
static void leaveTarget(CCAction* action, _hashElement* pElement) {
    if (action != pElement->currentAction) action->forgetTarget(static_cast<CCNode*>(pElement->target));
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, _hashElement* pElement) {
    CCAction* action = static_cast<CCAction*>(pElement->actions->arr[uIndex]);
    if (action == pElement->currentAction && !pElement->currentActionSalvaged) {
        // It is inside its own step: keep it alive until that returns.
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }
    leaveTarget(action, pElement);
    // Let go of last, with the target kept until then: its destructor may come
    // back for this target (see removeAllActionsFromTarget).
    ccArrayRemoveObjectAtIndex(pElement->actions, uIndex, false);
    CCObject* target = pElement->target;
    target->retain();

    // The index wraps below 0 on purpose: the walk adds one before the next step.
    if (pElement->actionIndex >= uIndex) {
        pElement->actionIndex--;
    }
    if (pElement->actions->num == 0) {
        if (m_pCurrentTarget == pElement) {
            m_bCurrentTargetSalvaged = true;
        } else {
            deleteHashElement(pElement);
        }
    }
    action->release();
    target->release();
}

void CCActionManager::pauseTarget(CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (element) {
        element->paused = true;
    }
}

void CCActionManager::resumeTarget(CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (element) {
        element->paused = false;
    }
}

bool CCActionManager::isTargetPaused(CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    return element && element->paused;
}

CCSet* CCActionManager::pauseAllRunningActions() {
    CCSet* idsWithActions = new CCSet();
    idsWithActions->autorelease();
    for (_hashElement* element = m_pTargets; element != nullptr;
         element = static_cast<_hashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            idsWithActions->addObject(element->target);
        }
    }
    return idsWithActions;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume) {
    if (!targetsToResume) {
        return;
    }
    for (CCSetIterator it = targetsToResume->begin(); it != targetsToResume->end(); ++it) {
        resumeTarget(*it);
    }
}

unsigned long long CCActionManager::additionsSoFar() { return s_additions; }

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused) {
    ++s_additions;
    if (!pAction || !pTarget) {
        CCLogCall("CCActionManager::addAction: an action and a target are required");
        return;
    }

    // An action runs on one target at a time: added twice it would be stepped
    // twice per frame and its target switched under it.
    if (CCObject* runningOn = pAction->getOriginalTarget()) {
        _hashElement* owner = nullptr;
        HASH_FIND_PTR(m_pTargets, &runningOn, owner);
        if (owner && owner->actions && ccArrayContainsObject(owner->actions, pAction)) {
            CCLogCall("CCActionManager::addAction: the action is already running");
            return;
        }
    }

    CCObject* target = pTarget;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element) {
        element = static_cast<_hashElement*>(calloc(1, sizeof(*element)));
        if (!element) {
            exit(-1);
        }
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(m_pTargets, target, element);
    }

    actionAllocWithHashElement(element);
    ccArrayAppendObject(element->actions, pAction);
    pAction->startWithTarget(pTarget);
}

void CCActionManager::removeAllActions() {
    WalkScope walk(m_walkNext);
    for (_hashElement* element = m_pTargets; element != nullptr;) {
        CCObject* target = element->target;
        walk.next() = static_cast<_hashElement*>(element->hh.next);
        removeAllActionsFromTarget(target);
        element = walk.next();
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget) {
    if (pTarget == nullptr) {
        return;
    }
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (!element) {
        return;
    }
    // Releasing an action may run a destructor that comes back here for the
    // same target (a widget kept only by a call-back among the actions removes
    // the child whose node runs them): the list is emptied and the element
    // settled before any release, and the target kept until the releases end.
    std::vector<CCObject*> dropped;
    if (element->actions) {
        if (element->currentAction && ccArrayContainsObject(element->actions, element->currentAction) &&
            !element->currentActionSalvaged) {
            element->currentAction->retain();
            element->currentActionSalvaged = true;
        }
        for (unsigned int i = 0; i < element->actions->num; ++i) {
            leaveTarget(static_cast<CCAction*>(element->actions->arr[i]), element);
        }
        dropped.assign(element->actions->arr, element->actions->arr + element->actions->num);
        element->actions->num = 0;
    }
    pTarget->retain();
    if (m_pCurrentTarget == element) {
        m_bCurrentTargetSalvaged = true;
    } else {
        deleteHashElement(element);
    }
    // The last first, as the list was emptied before.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) (*it)->release();
    pTarget->release();
}

void CCActionManager::removeAction(CCAction* pAction) {
    if (pAction == nullptr) {
        return;
    }
    CCObject* target = pAction->getOriginalTarget();
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element || !element->actions) {
        return;
    }
    const unsigned int i = ccArrayGetIndexOfObject(element->actions, pAction);
    if (i != CC_INVALID_INDEX) {
        removeActionAtIndex(i, element);
    }
}

void CCActionManager::removeActionByTag(int tag, CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (!element || !element->actions) {
        return;
    }
    const unsigned int limit = element->actions->num;
    for (unsigned int i = 0; i < limit; ++i) {
        CCAction* action = static_cast<CCAction*>(element->actions->arr[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == pTarget) {
            removeActionAtIndex(i, element);
            break;
        }
    }
}

CCAction* CCActionManager::getActionByTag(int tag, CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (!element || !element->actions) {
        return nullptr;
    }
    const unsigned int limit = element->actions->num;
    for (unsigned int i = 0; i < limit; ++i) {
        CCAction* action = static_cast<CCAction*>(element->actions->arr[i]);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    if (element && element->actions) {
        return element->actions->num;
    }
    return 0;
}

unsigned int CCActionManager::getTargetCount() const { return HASH_COUNT(m_pTargets); }

void CCActionManager::takeOffMovedAction(_hashElement* pElement) {
    CCLog("CCActionManager: an action was started on another node by an action that holds it; "
          "it no longer runs on its first node");
    pElement->currentAction = nullptr;
    removeActionAtIndex(pElement->actionIndex, pElement);
}

void CCActionManager::update(float dt) {
    TraceSpan span("actions");
    WalkScope walk(m_walkNext);
    for (_hashElement* elt = m_pTargets; elt != nullptr;) {
        m_pCurrentTarget = elt;
        m_bCurrentTargetSalvaged = false;

        if (!m_pCurrentTarget->paused && m_pCurrentTarget->actions) {
            // The count is re-read every round: an action may add or remove actions.
            for (m_pCurrentTarget->actionIndex = 0;
                 m_pCurrentTarget->actionIndex < m_pCurrentTarget->actions->num;
                 m_pCurrentTarget->actionIndex++) {
                m_pCurrentTarget->currentAction =
                    static_cast<CCAction*>(m_pCurrentTarget->actions->arr[m_pCurrentTarget->actionIndex]);
                if (m_pCurrentTarget->currentAction == nullptr) {
                    continue;
                }
                // An action started here runs on this target until it stops. A
                // running sequence, spawn or repeat that holds the same action
                // object starts it on its own node, which this element does not
                // keep alive: the action belongs to that timeline now and is
                // taken off (the node it points at is compared, never used).
                CCNode* actionTarget = m_pCurrentTarget->currentAction->getTarget();
                if (actionTarget != nullptr && actionTarget != static_cast<CCNode*>(m_pCurrentTarget->target)) {
                    takeOffMovedAction(m_pCurrentTarget);
                    continue;
                }
                m_pCurrentTarget->currentActionSalvaged = false;
                m_pCurrentTarget->currentAction->step(dt);

                if (m_pCurrentTarget->currentActionSalvaged) {
                    // Removed during its own step: the retain taken then goes now.
                    CCAction* action = m_pCurrentTarget->currentAction;
                    m_pCurrentTarget->currentAction = nullptr;
                    if (!ccArrayContainsObject(m_pCurrentTarget->actions, action)) {
                        leaveTarget(action, m_pCurrentTarget);
                    }
                    action->release();
                } else if (m_pCurrentTarget->currentAction->isDone()) {
                    CCAction* action = m_pCurrentTarget->currentAction;
                    action->stop();
                    if (m_pCurrentTarget->currentActionSalvaged) {
                        // Its stop removed it (or all of its target's actions).
                        action->release();
                    } else {
                        m_pCurrentTarget->currentAction = nullptr;
                        removeAction(action);
                    }
                }
                m_pCurrentTarget->currentAction = nullptr;
            }
        }

        // Freeing this target may delete the next element: the cursor moves on then.
        walk.next() = static_cast<_hashElement*>(elt->hh.next);

        if (m_bCurrentTargetSalvaged && (!m_pCurrentTarget->actions || m_pCurrentTarget->actions->num == 0)) {
            deleteHashElement(m_pCurrentTarget);
        }
        elt = walk.next();
    }
    m_pCurrentTarget = nullptr;
}
