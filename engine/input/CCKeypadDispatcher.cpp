// CCKeypadDispatcher.cpp: registrations of back/menu key receivers and the delivery
// of those keys.
#include "input/CCKeypadDispatcher.h"

#include "base/CCArray.h"

namespace {

CCObject* objectOf(CCKeypadDelegate* pDelegate) { return dynamic_cast<CCObject*>(pDelegate); }

}  // namespace

CCKeypadHandler::CCKeypadHandler() : m_pDelegate(nullptr) {}

CCKeypadHandler::~CCKeypadHandler() {
    if (m_pDelegate != nullptr) CC_SAFE_RELEASE(objectOf(m_pDelegate));
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == m_pDelegate) return;
    if (pDelegate != nullptr) CC_SAFE_RETAIN(objectOf(pDelegate));
    if (m_pDelegate != nullptr) CC_SAFE_RELEASE(objectOf(m_pDelegate));
    m_pDelegate = pDelegate;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr || objectOf(pDelegate) == nullptr) return false;
    setDelegate(pDelegate);
    return true;
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* handler = new CCKeypadHandler();
    if (handler->initWithDelegate(pDelegate)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}

CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(new CCArray()), m_bLocked(false), m_nDispatchDepth(0) {
    m_pending.reserve(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    for (const PendingChange& change : m_pending) CC_SAFE_RELEASE(change.handler);
    CC_SAFE_RELEASE(m_pDelegates);
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    if (!m_bLocked) {
        forceAddDelegate(pDelegate);
        return;
    }
    // Made now, so that the receiver stays alive until the delivery is over even when
    // it is removed and destroyed meanwhile.
    CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (handler == nullptr) return;
    handler->retain();
    m_pending.push_back({handler, pDelegate});
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    m_pending.push_back({nullptr, pDelegate});
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (handler != nullptr) m_pDelegates->addObject(handler);
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate) {
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        CCKeypadHandler* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (handler->getDelegate() == pDelegate) {
            m_pDelegates->removeObjectAtIndex(i);
            return;
        }
    }
}

bool CCKeypadDispatcher::isRemovalPending(unsigned int index) {
    CCKeypadDelegate* delegate = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(index))->getDelegate();
    // A removal takes the delegate's first handler, and handlers registered during the
    // delivery come after every one in the list: the handler goes when there are more
    // removals of its delegate than handlers of it before it.
    size_t removals = 0;
    for (const PendingChange& change : m_pending) {
        if (change.handler == nullptr && change.delegate == delegate) ++removals;
    }
    size_t before = 0;
    for (unsigned int i = 0; i < index; ++i) {
        if (static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i))->getDelegate() == delegate) ++before;
    }
    return removals > before;
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType) {
    if (nMsgType != kTypeBackClicked && nMsgType != kTypeMenuClicked) return false;
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_bLocked = true;
    ++m_nDispatchDepth;
    // The list does not change while locked; the handlers hold their receivers.
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        if (isRemovalPending(i)) continue;
        CCKeypadDelegate* delegate = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i))->getDelegate();
        if (nMsgType == kTypeBackClicked) {
            delegate->keyBackClicked();
        } else {
            delegate->keyMenuClicked();
        }
    }
    if (--m_nDispatchDepth == 0) {
        m_bLocked = false;
        std::vector<PendingChange> changes;
        changes.swap(m_pending);
        for (const PendingChange& change : changes) {
            if (change.handler != nullptr) {
                m_pDelegates->addObject(change.handler);
                change.handler->release();
            } else {
                forceRemoveDelegate(change.delegate);
            }
        }
    }
    release();
    return true;
}
