// CCTouchHandler.cpp: registrations with the touch dispatcher.
#include "input/CCTouchHandler.h"

#include "base/CCSet.h"

namespace {

// Keeps touch delegates alive while they are registered: the delegate interface is cross-cast to
// its CCObject part, which is what carries the reference count. Both factories build a handler,
// run its init and hand it back autoreleased, or drop it and return null when init refuses the
// delegate. Init stores the delegate through setDelegate, whose retain is balanced by the release
// in the destructor. The targeted kind adds a swallow flag and a set of claimed touches that it
// owns.
CCObject* objectOf(CCTouchDelegate* pDelegate) { return dynamic_cast<CCObject*>(pDelegate); }

}  // namespace

CCTouchHandler::CCTouchHandler() : m_pDelegate(nullptr), m_nPriority(0) {}

CCTouchHandler::~CCTouchHandler() {
    if (m_pDelegate != nullptr) {
        CC_SAFE_RELEASE(objectOf(m_pDelegate));
    }
}

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate) {
    if (pDelegate == m_pDelegate) return;
    // The new delegate is retained before the old one is released, so that an old delegate holding
    // the last reference to the new one cannot take it along.
    if (pDelegate != nullptr) CC_SAFE_RETAIN(objectOf(pDelegate));
    if (m_pDelegate != nullptr) CC_SAFE_RELEASE(objectOf(m_pDelegate));
    m_pDelegate = pDelegate;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    // The handler keeps its delegate alive; a delegate that is no object cannot be kept.
    if (pDelegate == nullptr || objectOf(pDelegate) == nullptr) return false;
    setDelegate(pDelegate);
    m_nPriority = nPriority;
    return true;
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority) {
    CCStandardTouchHandler* handler = new CCStandardTouchHandler();
    if (handler->initWithDelegate(pDelegate, nPriority)) {
        handler->autorelease();
        return handler;
    }
    // Init failed before anything was autoreleased, so this drops the reference that came from
    // new; the destructor then finds a null delegate.
    handler->release();
    return nullptr;
}

CCTargetedTouchHandler::CCTargetedTouchHandler()
    : m_bSwallowsTouches(false), m_pClaimedTouches(nullptr) {}

CCTargetedTouchHandler::~CCTargetedTouchHandler() { CC_SAFE_RELEASE(m_pClaimedTouches); }

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    return initWithDelegate(pDelegate, nPriority, false);
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                              bool bSwallow) {
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) return false;
    // A second init keeps the set it has, claims included, instead of leaking it.
    if (m_pClaimedTouches == nullptr) m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority, bool bSwallow) {
    CCTargetedTouchHandler* handler = new CCTargetedTouchHandler();
    if (handler->initWithDelegate(pDelegate, nPriority, bSwallow)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}
