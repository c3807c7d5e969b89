// CCTouchDispatcher.cpp: delivery of touch sets to targeted and standard delegates.
#include "input/CCTouchDispatcher.h"

#include <algorithm>

#include "base/CCArray.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchHandler.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

// Walks each touch through the targeted handlers in priority order, then hands what was not
// swallowed to the standard handlers as one set. While a delivery runs, m_bLocked is set and
// changes to the handler lists are parked in flags and waiting lists, since the walk goes by
// index. The outermost dispatchTouches applies them once its walk is over. init must come before
// any registration or dispatch, because the constructor leaves the arrays null.
CCTouchDispatcher::CCTouchDispatcher()
    : m_pTargetedHandlers(nullptr),
      m_pStandardHandlers(nullptr),
      m_bLocked(false),
      m_bToAdd(false),
      m_bToRemove(false),
      m_pHandlersToAdd(nullptr),
      m_bToQuit(false),
      m_bDispatchEvents(true),
      m_bToSort(false),
      m_bToCancel(false),
      m_pReregistering(nullptr),
      m_bClaimersOnly(false) {}

CCTouchDispatcher::~CCTouchDispatcher() {
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
}

// Calling it again drops every registration and every waiting change, since the arrays are
// replaced and the flags cleared. The dispatcher owns the new arrays until the destructor or the
// next init releases them.
bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
    m_pTargetedHandlers = new CCArray(8);
    m_pStandardHandlers = new CCArray(4);
    m_pHandlersToAdd = new CCArray(8);
    m_handlersToRemove.clear();
    m_handlersToRemove.reserve(8);
    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bToSort = false;
    m_bToCancel = false;
    m_pReregistering = nullptr;
    m_bClaimersOnly = false;
    m_bLocked = false;
    return true;
}

// The index is the number of handlers with a strictly lower priority, which is the right slot only
// while the array is sorted. With -128, 0, 0 in the list, a new 0 gets index 1 and so stands
// before its equals. A delegate already in this array keeps its old handler and the new one is not
// inserted.
void CCTouchDispatcher::insertHandler(CCTouchHandler* pHandler, CCArray* pArray) {
    unsigned int index = 0;
    for (unsigned int i = 0; i < pArray->count(); ++i) {
        CCTouchHandler* handler = static_cast<CCTouchHandler*>(pArray->objectAtIndex(i));
        if (handler->getPriority() < pHandler->getPriority()) ++index;
        if (handler->getDelegate() == pHandler->getDelegate()) return;
    }
    pArray->insertObject(pHandler, index);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* pHandler, CCArray* pArray) {
    if (pHandler == nullptr) return;
    if (!m_bLocked) {
        insertHandler(pHandler, pArray);
        return;
    }
    // Only a removal waiting from the current dispatch needs care here; without one the handler
    // just joins the queue, and insertHandler turns it away later if its delegate is still listed.
    auto pending = std::find(m_handlersToRemove.begin(), m_handlersToRemove.end(), pHandler->getDelegate());
    if (pending != m_handlersToRemove.end()) {
        // Null when the old registration sits in the other list, which means the delegate is
        // changing between targeted and standard.
        CCTouchHandler* current = findHandler(pArray, pHandler->getDelegate());
        if (pHandler->getDelegate() != m_pReregistering) {
            // Removed and re-added in one dispatch: it simply stays as it was.
            m_handlersToRemove.erase(pending);
            return;
        }
        auto* newTargeted = dynamic_cast<CCTargetedTouchHandler*>(pHandler);
        auto* oldTargeted = dynamic_cast<CCTargetedTouchHandler*>(current);
        // The order of the tests matters: a targeted newcomer comes with the targeted array, so a
        // non-null current is then targeted as well and oldTargeted can be read.
        if (current != nullptr &&
            (newTargeted == nullptr || newTargeted->isSwallowsTouches() == oldTargeted->isSwallowsTouches())) {
            // The same kind of registration: only its priority may change, and
            // the handler keeps what it claimed.
            m_handlersToRemove.erase(pending);
            if (current->getPriority() != pHandler->getPriority()) {
                current->setPriority(pHandler->getPriority());
                m_bToSort = true;
            }
            return;
        }
        // Another kind: the removal stands, and the new handler follows it.
    }
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    addHandler(CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority), m_pStandardHandlers);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                            bool bSwallowsTouches) {
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches),
               m_pTargetedHandlers);
}

// Looks through both lists, as a delegate may be registered once in each. insertHandler admits one
// handler per delegate and list, so the search of a list can stop at its first match, before the
// shifted indices matter.
void CCTouchDispatcher::removeDelegateNow(CCTouchDelegate* pDelegate) {
    for (CCArray* list : {m_pStandardHandlers, m_pTargetedHandlers}) {
        for (unsigned int i = 0; i < list->count(); ++i) {
            CCTouchHandler* handler = static_cast<CCTouchHandler*>(list->objectAtIndex(i));
            if (handler->getDelegate() == pDelegate) {
                list->removeObjectAtIndex(i);
                break;
            }
        }
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    if (!m_bLocked) {
        removeDelegateNow(pDelegate);
        return;
    }
    // An add still waiting from this dispatch is simply taken back out of the queue, so it is not
    // inserted when the dispatch ends.
    CCTouchHandler* pendingAdd = findHandler(m_pHandlersToAdd, pDelegate);
    if (pendingAdd != nullptr) {
        m_pHandlersToAdd->removeObject(pendingAdd);
        return;
    }
    // The delegate's handler stays listed, so it can still be called for the rest of this
    // dispatch. An unregistered delegate may be queued too; removeDelegateNow then finds no match.
    m_handlersToRemove.push_back(pDelegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::removeAllDelegatesNow() {
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates() {
    if (!m_bLocked) {
        removeAllDelegatesNow();
    } else {
        // The remaining receivers still hear the current dispatch; the lists are emptied when the
        // outermost one ends.
        m_bToQuit = true;
    }
}

void CCTouchDispatcher::reregisterDelegate(CCTouchDelegate* pDelegate,
                                           const std::function<void()>& registration) {
    if (pDelegate == nullptr) return;
    if (!m_bLocked) {
        // The old handler has to go first, because insertHandler ignores a delegate that is
        // already in the list.
        removeDelegateNow(pDelegate);
        registration();
        return;
    }
    // A registration made earlier in this dispatch gives way to this one; the
    // handler the lists hold leaves after it unless the new one is of its kind.
    if (CCTouchHandler* pendingAdd = findHandler(m_pHandlersToAdd, pDelegate)) {
        m_pHandlersToAdd->removeObject(pendingAdd);
    }
    // Queued once at most here: addHandler erases a single entry when it keeps the old handler,
    // and a second one left behind would still remove that handler after the dispatch. If the
    // registration adds nothing, the queued removal stands and the delegate ends up unregistered.
    if (findHandler(pDelegate) != nullptr &&
        std::find(m_handlersToRemove.begin(), m_handlersToRemove.end(), pDelegate) ==
            m_handlersToRemove.end()) {
        m_handlersToRemove.push_back(pDelegate);
        m_bToRemove = true;
    }
    // Saved and restored so that a registration which itself reregisters another delegate returns
    // to the right one. addHandler compares against this field to tell a reregistration from a
    // plain remove and add.
    CCTouchDelegate* outer = m_pReregistering;
    m_pReregistering = pDelegate;
    registration();
    m_pReregistering = outer;
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* pDelegate) {
    CCTouchHandler* handler = findHandler(m_pTargetedHandlers, pDelegate);
    return handler != nullptr ? handler : findHandler(m_pStandardHandlers, pDelegate);
}

// Compares delegate pointers only, in list order. The null test on the array covers calls made
// before init.
CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate) {
    if (pArray == nullptr || pDelegate == nullptr) return nullptr;
    for (unsigned int i = 0; i < pArray->count(); ++i) {
        CCTouchHandler* handler = static_cast<CCTouchHandler*>(pArray->objectAtIndex(i));
        if (handler->getDelegate() == pDelegate) return handler;
    }
    return nullptr;
}

void CCTouchDispatcher::sortHandlers(CCArray* pArray) {
    std::vector<CCTouchHandler*> handlers;
    handlers.reserve(pArray->count());
    for (unsigned int i = 0; i < pArray->count(); ++i) {
        CCTouchHandler* handler = static_cast<CCTouchHandler*>(pArray->objectAtIndex(i));
        // This reference keeps the handler alive, with the touches it has claimed, while the array
        // is emptied below. It is given back once the array holds the handler again.
        handler->retain();
        handlers.push_back(handler);
    }
    // Unstable on purpose: equal priorities may trade places, as callers of a re-sort expect.
    std::sort(handlers.begin(), handlers.end(), [](CCTouchHandler* a, CCTouchHandler* b) {
        return a->getPriority() < b->getPriority();
    });
    pArray->removeAllObjects();
    for (CCTouchHandler* handler : handlers) {
        pArray->addObject(handler);
        handler->release();
    }
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate) {
    // A delegate in both lists has only its targeted handler changed, since that list is searched
    // first.
    CCTouchHandler* handler = findHandler(pDelegate);
    if (handler == nullptr) {
        // Registered during the dispatch under way, it waits to be inserted:
        // it goes in with the new priority, as it would have outside one.
        bool waiting = false;
        if (m_bLocked && pDelegate != nullptr) {
            // Goes through the whole queue rather than stopping at the first match, as one
            // delegate may be waiting with more than one handler.
            for (unsigned int i = 0; i < m_pHandlersToAdd->count(); ++i) {
                CCTouchHandler* pending = static_cast<CCTouchHandler*>(m_pHandlersToAdd->objectAtIndex(i));
                if (pending->getDelegate() == pDelegate) {
                    pending->setPriority(nPriority);
                    waiting = true;
                }
            }
        }
        // Otherwise asked for a delegate that never registered or has gone
        // (a menu a script gives a priority before it is on the stage):
        // nothing to change, and the caller is told.
        if (!waiting && pDelegate != nullptr) {
            CCLogCall("CCTouchDispatcher::setPriority: the receiver takes no touches now (a menu or layer takes them "
                      "while on the stage with touches on); priority %d not applied",
                      nPriority);
        }
        return;
    }
    // An unchanged priority must not cause a sort, which could reorder handlers of equal priority
    // for nothing.
    if (handler->getPriority() != nPriority) {
        handler->setPriority(nPriority);
        // Re-sorted under a dispatch's walk, the lists would hand a receiver
        // the same touch twice and skip another (one that claimed it would
        // never hear it end): the new order serves the next dispatch.
        if (m_bLocked) {
            m_bToSort = true;
            return;
        }
        sortHandlers(m_pTargetedHandlers);
        sortHandlers(m_pStandardHandlers);
    }
}

void CCTouchDispatcher::dispatchTouches(CCSet* pTouches, CCEvent* pEvent, unsigned int uPhase) {
    if (pTouches == nullptr || uPhase > kCCTouchCancelled) return;
    // A receiver may raise touches of its own: the lists stay as they are, and the
    // changes wait, until the outermost delivery is over.
    const bool outermost = !m_bLocked;
    // Read and cleared at once, so that a dispatch raised by a receiver inside this one reaches
    // the standard delegates as usual.
    const bool claimersOnly = m_bClaimersOnly;
    m_bClaimersOnly = false;
    m_bLocked = true;
    // A delegate may unregister (or end the director) inside its call; the dispatcher
    // must outlive this dispatch.
    retain();

    const unsigned int targetedCount = m_pTargetedHandlers->count();
    const unsigned int standardCount = m_pStandardHandlers->count();
    // A copy is needed only when a targeted handler could swallow a touch that a standard one
    // would otherwise get. Removing from the copy also leaves the caller's set, which the loop
    // below iterates, untouched.
    const bool copied = targetedCount > 0 && standardCount > 0;
    CCSet* working = copied ? pTouches->mutableCopy() : pTouches;

    if (targetedCount > 0) {
        for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            // The lists do not change in a dispatch: changes, re-sorts too, are deferred.
            for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
                CCTargetedTouchHandler* handler =
                    static_cast<CCTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                CCTouchDelegate* delegate = handler->getDelegate();
                bool claimed = false;
                // A touch is offered to each targeted handler in turn until a swallowing one
                // claims it, so several handlers that do not swallow may claim the same touch.
                // Later phases go only to handlers that recorded the claim here.
                if (uPhase == kCCTouchBegan) {
                    claimed = delegate->ccTouchBegan(touch, pEvent);
                    if (claimed) handler->getClaimedTouches()->addObject(touch);
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (uPhase) {
                    case kCCTouchMoved:
                        delegate->ccTouchMoved(touch, pEvent);
                        break;
                    case kCCTouchEnded:
                        // The claim is dropped after the call, so the receiver's handler still
                        // holds the touch while it hears the end.
                        delegate->ccTouchEnded(touch, pEvent);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    case kCCTouchCancelled:
                        delegate->ccTouchCancelled(touch, pEvent);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    default:
                        break;
                    }
                }
                // Leaves the handler loop, so targeted handlers further down do not see this
                // touch. With touches A and B, and A claimed by a swallowing handler, the standard
                // delegates get a set holding only B. In the moved, ended and cancelled phases the
                // claim has the same effect, so a swallowed touch stays hidden to its end.
                if (claimed && handler->isSwallowsTouches()) {
                    if (copied) working->removeObject(touch);
                    break;
                }
            }
        }
    }

    // When every touch was swallowed the working set is empty and the standard delegates are not
    // called at all.
    if (standardCount > 0 && !claimersOnly && working->count() > 0) {
        for (unsigned int i = 0; i < m_pStandardHandlers->count(); ++i) {
            CCTouchHandler* handler =
                static_cast<CCTouchHandler*>(m_pStandardHandlers->objectAtIndex(i));
            CCTouchDelegate* delegate = handler->getDelegate();
            switch (uPhase) {
            case kCCTouchBegan:
                delegate->ccTouchesBegan(working, pEvent);
                break;
            case kCCTouchMoved:
                delegate->ccTouchesMoved(working, pEvent);
                break;
            case kCCTouchEnded:
                delegate->ccTouchesEnded(working, pEvent);
                break;
            case kCCTouchCancelled:
                delegate->ccTouchesCancelled(working, pEvent);
                break;
            default:
                break;
            }
        }
    }

    if (copied) working->release();
    // A nested delivery gives back its own reference and leaves the lock and the waiting changes
    // to the outer one, whose loops are still walking the lists.
    if (!outermost) {
        release();
        return;
    }
    // Unlocked before the changes are applied, so that a dispatch started by the cancel below
    // counts as outermost and applies its own changes.
    m_bLocked = false;

    // Sorting comes before the additions, as insertHandler finds its index by assuming an ordered
    // list.
    if (m_bToSort) {
        m_bToSort = false;
        sortHandlers(m_pTargetedHandlers);
        sortHandlers(m_pStandardHandlers);
    }
    // Removals come before additions so that a delegate reregistered with another swallowing
    // setting loses its old handler first; otherwise insertHandler would refuse the new one as a
    // duplicate.
    if (m_bToRemove) {
        m_bToRemove = false;
        std::vector<CCTouchDelegate*> removals;
        removals.swap(m_handlersToRemove);
        for (CCTouchDelegate* delegate : removals) removeDelegateNow(delegate);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->count(); ++i) {
            CCTouchHandler* handler = static_cast<CCTouchHandler*>(m_pHandlersToAdd->objectAtIndex(i));
            // The queue mixes both kinds, so the handler's type decides which list it joins.
            if (dynamic_cast<CCTargetedTouchHandler*>(handler) != nullptr) {
                insertHandler(handler, m_pTargetedHandlers);
            } else {
                insertHandler(handler, m_pStandardHandlers);
            }
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    // Comes after the additions, so handlers registered during the same dispatch are cleared along
    // with the rest.
    if (m_bToQuit) {
        m_bToQuit = false;
        removeAllDelegatesNow();
    }
    // The flag is cleared first because cancelClaimedTouches dispatches again and would otherwise
    // come back here. If a receiver switched dispatch off and on again within the delivery, the
    // claims are kept.
    if (m_bToCancel) {
        m_bToCancel = false;
        if (!m_bDispatchEvents) cancelClaimedTouches();
    }
    // Balances the retain above and must stay last, since it may destroy the dispatcher.
    release();
}

void CCTouchDispatcher::setDispatchEvents(bool bDispatchEvents) {
    // Only the change from on to off cancels anything; repeating the current state or switching on
    // leaves the claims alone.
    const bool switchedOff = m_bDispatchEvents && !bDispatchEvents;
    m_bDispatchEvents = bDispatchEvents;
    if (!switchedOff) return;
    if (m_bLocked) {
        m_bToCancel = true;
    } else {
        cancelClaimedTouches();
    }
}

void CCTouchDispatcher::cancelClaimedTouches() {
    if (m_pTargetedHandlers == nullptr) return;
    // The claims are gathered into a separate set because the delivery below removes touches from
    // the handlers' own sets. A touch claimed by two handlers appears in it once, and
    // dispatchTouches still tells both.
    CCSet* claimed = new CCSet();
    for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
        auto* handler = static_cast<CCTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
        CCSet* touches = handler->getClaimedTouches();
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) claimed->addObject(*it);
    }
    if (claimed->count() > 0) {
        // Delivered as the cancel of a touch would be, to the claimers alone:
        // the standard receivers are not told of touches the view still holds.
        m_bClaimersOnly = true;
        // Goes straight to dispatchTouches, which does not test m_bDispatchEvents;
        // touchesCancelled would drop the set, as dispatch is already off by now.
        dispatchTouches(claimed, nullptr, kCCTouchCancelled);
    }
    claimed->release();
}

// The on/off switch is tested in this and the three methods below, not in dispatchTouches, so
// direct calls to that method or to touches deliver even while dispatch is off.
void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) dispatchTouches(touches, pEvent, kCCTouchBegan);
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) dispatchTouches(touches, pEvent, kCCTouchMoved);
}

// An end that arrives while dispatch is off is dropped and does not clear the handler's claim,
// which is why setDispatchEvents cancels the claims when switching off.
void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) dispatchTouches(touches, pEvent, kCCTouchEnded);
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) dispatchTouches(touches, pEvent, kCCTouchCancelled);
}
