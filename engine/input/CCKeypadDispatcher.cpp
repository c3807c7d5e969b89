// CCKeypadDispatcher.cpp: registrations of back/menu key receivers.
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
    : m_pDelegates(new CCArray()), m_bLocked(false), m_bToAdd(false), m_bToRemove(false) {
    m_handlersToAdd.reserve(8);
    m_handlersToRemove.reserve(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher() { CC_SAFE_RELEASE(m_pDelegates); }

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    if (m_bLocked) {
        m_handlersToAdd.push_back(pDelegate);
        m_bToAdd = true;
    } else {
        forceAddDelegate(pDelegate);
    }
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    if (m_bLocked) {
        m_handlersToRemove.push_back(pDelegate);
        m_bToRemove = true;
    } else {
        forceRemoveDelegate(pDelegate);
    }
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
