// CCNodeLifeCycle.cpp: CCNode on the stage: enter, exit and cleanup through
// its CCNodeStage, the script handlers, and its actions and schedules.
#include "nodes/CCNode.h"

#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base/ccMacros.h"
#include "nodes/CCComponentContainer.h"
#include "nodes/ChildrenSnapshot.h"
#include "scheduler/CCScheduler.h"

void CCNode::onEnter() { enterNode(); }

bool CCNode::enterNode() {
    // Held: a handler below may take it off the stage, dropping its last owner.
    retain();
    const unsigned int turn = m_stage.beginEnter();
    {
        // A handler below may add children to this node, which does not run yet,
        // so adding did not enter them. Every add (and every put back) hands
        // out the next order of arrival: the children whose order was handed
        // out during a walk arrived during it, and the next walk enters them,
        // until a walk sees no child arrive. A child that a handler only exited
        // keeps its order and is not entered again.
        unsigned long long lastWalk = 0;  // the order handed out next when the last walk began
        bool first = true;
        while (m_stage.isCurrent(turn)) {
            const unsigned long long walk = arrivalsSoFar();
            if (!first && walk == lastWalk) break;
            ChildrenSnapshot children(m_pChildren);
            for (CCNode* child : children.nodes()) {
                // Entered again meanwhile: that enter entered the rest.
                if (!m_stage.isCurrent(turn)) break;
                const bool arrivedDuringLastWalk = child->m_uOrderOfArrival - lastWalk < walk - lastWalk;
                if (child->m_pParent == this && (first || arrivedDuringLastWalk)) enterChild(child);
            }
            first = false;
            lastWalk = walk;
        }
    }
    bool entered = m_stage.isCurrent(turn);
    if (entered) {
        m_stage.finishEnter();
        resumeSchedulerAndActions();
        if (m_eScriptType != kScriptTypeNone) {
            if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
                engine->executeNodeEvent(this, kCCNodeOnEnter);
            }
        }
        // Its enter handler may have exited it, or taken it off and put it
        // back: that later enter is the one that counts.
        entered = m_stage.isCurrent(turn) && m_stage.isRunning();
    }
    bool startExit = false;
    if (m_stage.takeExitDue(&startExit)) {
        // Taken off the stage while it entered (a handler below removed it or
        // an ancestor, or exited its scene): its enter is over, so it leaves,
        // exit first, then the cleanup its removal asked for.
        if (entered) {
            leaveStage(this, startExit);
            entered = false;
        }
    }
    release();
    return entered;
}

bool CCNode::enterChild(CCNode* child) {
    if (child->m_stage.isRunning()) {
        // It has not exited yet (this node is entered again in the middle of
        // its exit), or a script entered it before it was added.
        return false;
    }
    if (child->m_stage.isEntering()) {
        // Taken off the stage in the middle of its enter and put back: that
        // enter, still under way, finishes it here.
        child->m_stage.dropDueWork();
        return false;
    }
    child->onEnter();
    return true;
}

void CCNode::leaveStage(CCNode* node, bool startExit) {
    if (node->m_stage.isRunning()) {
        if (startExit) node->onExitTransitionDidStart();
        // Its exit-start handler may have exited it by its own call.
        if (node->m_stage.isRunning()) node->onExit();
    } else if (node->m_stage.isEntering()) {
        node->m_stage.oweExit(startExit);
    }
}

void CCNode::cleanupAfterExit(CCNode* node) {
    if (node->m_stage.exitPending()) {
        node->m_stage.oweCleanup();
    } else {
        node->cleanup();
    }
}

void CCNode::onEnterTransitionDidFinish() {
    ChildrenSnapshot children(m_pChildren);
    for (CCNode* child : children.nodes()) {
        if (child->m_pParent == this) {
            child->onEnterTransitionDidFinish();
        }
    }
    if (m_eScriptType == kScriptTypeOther) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnEnterTransitionFinish);
        }
    }
}

void CCNode::onExitTransitionDidStart() {
    ChildrenSnapshot children(m_pChildren);
    for (CCNode* child : children.nodes()) {
        if (child->m_pParent == this) {
            child->onExitTransitionDidStart();
        }
    }
    if (m_eScriptType == kScriptTypeOther) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnExitTransitionStart);
        }
    }
}

void CCNode::onExit() {
    // Held: an exit handler may release this node's last owner.
    retain();
    const unsigned int turn = m_stage.beginExit();
    pauseSchedulerAndActions();
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnExit);
        }
    }
    {
        // A child the exit handler added never entered: it does not exit. One
        // whose enter is under way (a handler below it exited this node)
        // exits once that enter is over.
        ChildrenSnapshot children(m_pChildren);
        for (CCNode* child : children.nodes()) {
            // Entered again by a handler of this exit: what has not exited
            // yet runs on with it.
            if (!m_stage.isCurrent(turn)) break;
            if (child->m_pParent == this) leaveStage(child, false);
        }
    }
    if (m_stage.isCurrent(turn)) {
        m_stage.finishExit();
        if (m_stage.takeCleanupDue()) cleanup();
    }
    release();
}

void CCNode::cleanup() {
    retain();
    stopAllActions();
    unscheduleAllSelectors();
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnCleanup);
        }
    }
    {
        // A child whose exit is under way (a handler of that exit cleans this
        // node up) is cleaned up once its exit is over.
        ChildrenSnapshot children(m_pChildren);
        for (CCNode* child : children.nodes()) {
            if (child->m_pParent == this) {
                cleanupAfterExit(child);
            }
        }
    }
    // What this node runs without being its parent (a clipping node's stencil)
    // is cleaned up with it, as a child is: its actions and schedules would
    // otherwise hold it, paused, for the rest of the run.
    if (CCNode* owned = getOwnedDrawing()) cleanupAfterExit(owned);
    release();
}

void CCNode::registerScriptHandler(int nHandler) {
    unregisterScriptHandler();
    m_nScriptHandler = nHandler;
}

void CCNode::unregisterScriptHandler() {
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager != m_pActionManager) {
        // Held while its actions go, which may hold the last reference (see setScheduler).
        retain();
        stopAllActions();
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
        release();
    }
}

CCActionManager* CCNode::getActionManager() { return m_pActionManager; }

CCAction* CCNode::runAction(CCAction* action) {
    if (!action || !m_pActionManager) {
        CCLogCall("CCNode::runAction: no action or no action manager");
        return action;
    }
    m_pActionManager->addAction(action, this, !m_stage.isRunning());
    return action;
}

void CCNode::stopAllActions() {
    if (m_pActionManager) {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

void CCNode::stopAction(CCAction* action) {
    if (m_pActionManager) {
        m_pActionManager->removeAction(action);
    }
}

void CCNode::stopActionByTag(int tag) {
    if (m_pActionManager) {
        m_pActionManager->removeActionByTag(tag, this);
    }
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager ? m_pActionManager->getActionByTag(tag, this) : nullptr;
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler != m_pScheduler) {
        // Off the stage, the entries may be all that holds the node (a script
        // still reaches it): it is held while they go.
        retain();
        unscheduleAllSelectors();
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
        release();
    }
}

CCScheduler* CCNode::getScheduler() { return m_pScheduler; }

bool CCNode::isScheduled(SEL_SCHEDULE selector) {
    return m_pScheduler && selector && m_pScheduler->isScheduled(selector, this);
}

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    if (m_pScheduler) {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_stage.isRunning());
    }
}

void CCNode::scheduleUpdateWithPriorityLua(int nHandler, int priority) {
    // Held while its entry is replaced: see unscheduleUpdate.
    retain();
    unscheduleUpdate();
    m_nUpdateScriptHandler = nHandler;
    if (m_pScheduler) {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_stage.isRunning());
    }
    release();
}

void CCNode::unscheduleUpdate() {
    if (m_nUpdateScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
    // Last: off the stage, the update entry may be all that holds the node (a
    // script still reaches it), and the node goes with it.
    if (m_pScheduler) {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
}

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kCCRepeatForever, 0.0f); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!selector || !m_pScheduler) {
        return;
    }
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_stage.isRunning());
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr || !m_pScheduler) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    if (m_pScheduler) {
        m_pScheduler->unscheduleAllForTarget(this);
    }
}

void CCNode::resumeSchedulerAndActions() {
    if (m_pScheduler) {
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->resumeTarget(this);
    }
}

void CCNode::pauseSchedulerAndActions() {
    if (m_pScheduler) {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->pauseTarget(this);
    }
}

void CCNode::update(float fDelta) {
    if (m_nUpdateScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeSchedule(m_nUpdateScriptHandler, fDelta, this);
        }
    }
    if (m_pComponentContainer && !m_pComponentContainer->isEmpty()) {
        m_pComponentContainer->visit(fDelta);
    }
}

