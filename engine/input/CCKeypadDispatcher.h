// CCKeypadDispatcher.h: the list of back/menu key receivers. Registration only records
// the receiver; no key message is delivered through it.
#ifndef ENGINE_INPUT_CCKEYPADDISPATCHER_H
#define ENGINE_INPUT_CCKEYPADDISPATCHER_H

#include <vector>

#include "base/CCObject.h"
#include "input/CCKeypadDelegate.h"

class CCArray;

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // Null is ignored. Registering twice gives two handlers.
    void addDelegate(CCKeypadDelegate* pDelegate);
    // Removes the first handler of the delegate; null and unknown delegates are ignored.
    void removeDelegate(CCKeypadDelegate* pDelegate);

    CCArray* getDelegates() { return m_pDelegates; }

protected:
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    CCArray* m_pDelegates;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    std::vector<CCKeypadDelegate*> m_handlersToAdd;
    std::vector<CCKeypadDelegate*> m_handlersToRemove;
};

#endif
