// CCKeypadDispatcher.h: the receivers of the back and menu keys, in the order they
// registered, and the delivery of a key to each of them.
#ifndef ENGINE_INPUT_CCKEYPADDISPATCHER_H
#define ENGINE_INPUT_CCKEYPADDISPATCHER_H

#include <vector>

#include "base/CCObject.h"
#include "input/CCKeypadDelegate.h"
#include "script_support/CCScriptSupport.h"

class CCArray;

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // Null is ignored. Registering twice gives two handlers. During a delivery the
    // change waits until the delivery is over: a receiver added then does not get
    // the key being delivered.
    void addDelegate(CCKeypadDelegate* pDelegate);
    // Removes the first handler of the delegate; null and unknown delegates are ignored.
    // During a delivery the handler is removed once it is over, and gets no more of
    // the key being delivered.
    void removeDelegate(CCKeypadDelegate* pDelegate);

    // Calls keyBackClicked (kTypeBackClicked) or keyMenuClicked (kTypeMenuClicked) of
    // every registered receiver, in the order of registration; other values do
    // nothing. False when the value is neither.
    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

    CCArray* getDelegates() { return m_pDelegates; }

protected:
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);
    // Whether the handler at index of the delegates will be gone once the changes
    // waiting for the end of the delivery are made.
    bool isRemovalPending(unsigned int index);

    CCArray* m_pDelegates;
    bool m_bLocked;
    // Deliveries under way: a receiver may cause another one.
    int m_nDispatchDepth;
    // Registrations and removals made during a delivery, in the order they were asked
    // for: made in that order afterwards, they leave the list as they would have
    // left it at once. A registration holds its handler (and so its receiver).
    struct PendingChange {
        CCKeypadHandler* handler;  // retained; null for a removal
        CCKeypadDelegate* delegate;
    };
    std::vector<PendingChange> m_pending;
};

#endif
