// CCTouchHandler.h: one registration with the touch dispatcher: a delegate and its priority.
#ifndef ENGINE_INPUT_CCTOUCHHANDLER_H
#define ENGINE_INPUT_CCTOUCHHANDLER_H

#include "base/CCObject.h"
#include "input/CCTouchDelegateProtocol.h"

class CCSet;

class CCTouchHandler : public CCObject {
public:
    CCTouchHandler();
    ~CCTouchHandler() override;

    CCTouchDelegate* getDelegate() { return m_pDelegate; }
    // Retains the new delegate's object part and releases the old one's.
    void setDelegate(CCTouchDelegate* pDelegate);

    int getPriority() const { return m_nPriority; }
    void setPriority(int nPriority) { m_nPriority = nPriority; }

    // Retains the delegate; false when it is null or not a CCObject.
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

protected:
    CCTouchDelegate* m_pDelegate;
    int m_nPriority;
};

// Receives whole sets of touches.
class CCStandardTouchHandler : public CCTouchHandler {
public:
    // Autoreleased, or null.
    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
    static CCStandardTouchHandler* create(CCTouchDelegate* pDelegate, int nPriority) {
        return handlerWithDelegate(pDelegate, nPriority);
    }
};

// Receives single touches, only the later phases of those it claimed.
class CCTargetedTouchHandler : public CCTouchHandler {
public:
    CCTargetedTouchHandler();
    ~CCTargetedTouchHandler() override;

    // Autoreleased, or null.
    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                       bool bSwallow);
    static CCTargetedTouchHandler* create(CCTouchDelegate* pDelegate, int nPriority,
                                          bool bSwallow) {
        return handlerWithDelegate(pDelegate, nPriority, bSwallow);
    }

    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) override;
    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }

    // The touches claimed on began and not yet ended or cancelled (retained).
    CCSet* getClaimedTouches() { return m_pClaimedTouches; }

protected:
    bool m_bSwallowsTouches;
    CCSet* m_pClaimedTouches;
};

#endif
