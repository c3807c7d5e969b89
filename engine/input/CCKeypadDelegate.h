// CCKeypadDelegate.h: receivers of the back and menu keys, and their registrations.
#ifndef ENGINE_INPUT_CCKEYPADDELEGATE_H
#define ENGINE_INPUT_CCKEYPADDELEGATE_H

#include "base/CCObject.h"

// Every implementation is also a CCObject (the handler retains it).
class CCKeypadDelegate {
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
    virtual ~CCKeypadDelegate() {}
};

class CCKeypadHandler : public CCObject {
public:
    CCKeypadHandler();
    ~CCKeypadHandler() override;

    CCKeypadDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCKeypadDelegate* pDelegate);

    // Retains the delegate; false when it is null or not a CCObject.
    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    // Autoreleased, or null.
    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);
    static CCKeypadHandler* create(CCKeypadDelegate* pDelegate) { return handlerWithDelegate(pDelegate); }

protected:
    CCKeypadDelegate* m_pDelegate;
};

#endif
