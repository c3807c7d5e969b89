// CCTouchDispatcher.h: delivers the GL view's touch sets to the registered delegates.
#ifndef ENGINE_INPUT_CCTOUCHDISPATCHER_H
#define ENGINE_INPUT_CCTOUCHDISPATCHER_H

#include <functional>
#include <vector>

#include "base/CCObject.h"
#include "input/CCTouchDelegateProtocol.h"
// The phase codes kCCTouchBegan .. kCCTouchCancelled.
#include "script_support/CCScriptSupport.h"

class CCArray;
class CCSet;
class CCTouchHandler;

enum {
    kCCTouchesAllAtOnce = 0,  // standard delegate: whole sets
    kCCTouchesOneByOne = 1,   // targeted delegate: single touches, claimed on began
};

// The touch priority of menus: served before layers at the default 0.
enum { kCCMenuHandlerPriority = -128 };

// Targeted delegates first, by ascending priority (the newest first among equals); a
// swallowing claimer hides the touch from everyone after it. Standard delegates then get
// the touches nobody swallowed. Registrations made by delegates during a dispatch take
// effect when it ends: removals first, then additions, then a remove-all.
class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    // Switching off also cancels the touches claimed so far (after the dispatch
    // under way, when one is): their ends would be dropped, and a receiver that
    // tracks a touch would wait for it for good.
    void setDispatchEvents(bool bDispatchEvents);

    // The delegate must be a CCObject; it is retained until removed.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    // Null and unregistered delegates are ignored.
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates();
    // Ignored for a delegate that is not registered. During a dispatch the
    // priority is stored at once and the lists are re-sorted after it; a
    // delegate registered during it goes in with the new priority.
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);

    // Registers the delegate anew: `registration` makes its add calls. Outside a
    // dispatch the old registration goes first. During one, a plain removal and
    // add cancel out and leave the first registration; here a new kind or
    // swallowing takes over when the dispatch ends, and a new priority is given
    // to the handler it has, which keeps the touches it claimed.
    void reregisterDelegate(CCTouchDelegate* pDelegate, const std::function<void()>& registration);

    // Searched in the targeted list first; null when none.
    CCTouchHandler* findHandler(CCTouchDelegate* pDelegate);

    // phase: kCCTouchBegan .. kCCTouchCancelled.
    void dispatchTouches(CCSet* pTouches, CCEvent* pEvent, unsigned int uPhase);
    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uPhase) {
        dispatchTouches(pTouches, pEvent, uPhase);
    }

    void touchesBegan(CCSet* touches, CCEvent* pEvent) override;
    void touchesMoved(CCSet* touches, CCEvent* pEvent) override;
    void touchesEnded(CCSet* touches, CCEvent* pEvent) override;
    void touchesCancelled(CCSet* touches, CCEvent* pEvent) override;

    // Inspection, for the tests and the statistics of callers.
    CCArray* getTargetedHandlers() { return m_pTargetedHandlers; }
    CCArray* getStandardHandlers() { return m_pStandardHandlers; }
    bool isLocked() const { return m_bLocked; }

protected:
    void insertHandler(CCTouchHandler* pHandler, CCArray* pArray);
    // Adds now, or after the dispatch under way when one is.
    void addHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void removeDelegateNow(CCTouchDelegate* pDelegate);
    void removeAllDelegatesNow();
    void sortHandlers(CCArray* pArray);
    // Each targeted claimer hears the touches it still holds cancelled.
    void cancelClaimedTouches();
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);

    CCArray* m_pTargetedHandlers;
    CCArray* m_pStandardHandlers;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    CCArray* m_pHandlersToAdd;
    std::vector<CCTouchDelegate*> m_handlersToRemove;  // not retained
    bool m_bToQuit;
    bool m_bDispatchEvents;
    // A priority changed during a dispatch: the lists are re-sorted after it.
    bool m_bToSort;
    // Dispatch was switched off during a dispatch: the claims are cancelled after it.
    bool m_bToCancel;
    // The delegate reregisterDelegate is adding, null otherwise.
    CCTouchDelegate* m_pReregistering;
    // The next dispatch reaches the targeted claimers only.
    bool m_bClaimersOnly;
};

#endif
