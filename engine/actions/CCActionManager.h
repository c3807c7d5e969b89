// CCActionManager.h: the one manager that steps every running action, per target,
// once per frame. Safe against actions that add or remove actions (their own,
// their target's or others') while they are being stepped.
#ifndef ENGINE_ACTIONS_CCACTIONMANAGER_H
#define ENGINE_ACTIONS_CCACTIONMANAGER_H

#include <vector>

#include "base/CCObject.h"

class CCAction;
class CCNode;
class CCSet;
struct _hashElement;

class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // Starts the action on the target. A new target element takes the paused
    // flag; an existing one keeps its own. An action that is already running is
    // refused (logged): stepping it twice per frame would corrupt it.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);
    // The addAction calls so far, on any manager: it moves on with every
    // action started anywhere.
    static unsigned long long additionsSoFar();

    // Removal by request releases the action without stopping it.
    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* pTarget);
    void removeAction(CCAction* pAction);
    // The first action with the tag whose original target is pTarget.
    void removeActionByTag(int tag, CCObject* pTarget);

    // The first action of the target with the tag, or null.
    CCAction* getActionByTag(int tag, CCObject* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    // Autoreleased set of the targets this call paused.
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    // Scheduled by the director at kCCPrioritySystem.
    void update(float dt) override;

    // For tests and diagnostics.
    unsigned int getTargetCount() const;
    bool isTargetPaused(CCObject* pTarget);

private:
    void removeActionAtIndex(unsigned int uIndex, _hashElement* pElement);
    // Takes the element's current action off (logged): another action that
    // holds it started it on another node.
    void takeOffMovedAction(_hashElement* pElement);
    void deleteHashElement(_hashElement* pElement);
    void actionAllocWithHashElement(_hashElement* pElement);

    _hashElement* m_pTargets;
    _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    // The next element of each walk over the targets under way, innermost last.
    std::vector<_hashElement*> m_walkNext;
};

#endif
