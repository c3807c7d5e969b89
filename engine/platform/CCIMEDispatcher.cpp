// CCIMEDispatcher.cpp: typed text to the attached delegate, keyboard notifications to all.
#include "platform/CCIMEDispatcher.h"

#include <algorithm>

// Delegates enter one shared list when constructed and leave it when destroyed, and at most one of
// them holds the keyboard. Attaching and detaching ask the delegates' permission hooks first, then
// change m_pAttached, then call the hook that reports the change. Typed text and deletions go to
// the attached delegate alone, while keyboard notifications walk the list. The list and the
// pointer have no lock, so calls must not overlap between threads.
CCIMEDelegate::CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->addDelegate(this); }

// The derived part is already gone here, so a detach hook could no longer reach its override;
// removal just drops the pointers.
CCIMEDelegate::~CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool CCIMEDelegate::attachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool CCIMEDelegate::detachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

CCIMEDispatcher::CCIMEDispatcher() : m_pAttached(nullptr) {}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // Never destroyed: delegates with static lifetime unregister after main returns.
    static CCIMEDispatcher* const s_instance = new CCIMEDispatcher();
    return s_instance;
}

// Compares addresses and never dereferences, so it can be asked about a delegate that has since
// been destroyed.
bool CCIMEDispatcher::isRegistered(CCIMEDelegate* pDelegate) const {
    return std::find(m_delegates.begin(), m_delegates.end(), pDelegate) != m_delegates.end();
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate) {
    if (pDelegate == nullptr || isRegistered(pDelegate)) return;
    m_delegates.insert(m_delegates.begin(), pDelegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate) {
    if (pDelegate == nullptr) return;
    auto it = std::find(m_delegates.begin(), m_delegates.end(), pDelegate);
    if (it == m_delegates.end()) return;
    // Keeps the rule that m_pAttached is either null or a registered delegate.
    if (m_pAttached == pDelegate) m_pAttached = nullptr;
    m_delegates.erase(it);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (pDelegate == nullptr || !isRegistered(pDelegate)) return false;
    if (m_pAttached != nullptr) {
        // The old delegate is asked first; if it refuses, the new one is not asked, and a refusal
        // by either returns false.
        if (!m_pAttached->canDetachWithIME() || !pDelegate->canAttachWithIME()) return false;
        // Either answer may have let go of the attached delegate: gone, it was
        // unregistered and is told nothing more.
        CCIMEDelegate* old = m_pAttached;
        // Cleared before the hook runs, so the old delegate finds nobody attached while it is
        // being told.
        m_pAttached = nullptr;
        if (old != nullptr) old->didDetachWithIME();
    } else if (!pDelegate->canAttachWithIME()) {
        return false;
    }
    // Set before the hook, which can therefore already use the keyboard as the attached delegate.
    m_pAttached = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (pDelegate == nullptr || m_pAttached != pDelegate) return false;
    if (!pDelegate->canDetachWithIME()) return false;
    // Cleared first, so a detach repeated from inside the hook returns false instead of recursing.
    m_pAttached = nullptr;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen) {
    if (pText == nullptr || nLen <= 0 || m_pAttached == nullptr) return;
    m_pAttached->insertText(pText, nLen);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_pAttached != nullptr) m_pAttached->deleteBackward();
}

const char* CCIMEDispatcher::getContentText() {
    const char* text = m_pAttached != nullptr ? m_pAttached->getContentText() : nullptr;
    // A null text from the attached delegate also becomes "", so callers need no null check.
    return text != nullptr ? text : "";
}

// Delegates may unregister (be destroyed) while notified: walk a copy and skip the gone.
#define CC_IME_NOTIFY_ALL(method)                                      \
    do {                                                               \
        const std::vector<CCIMEDelegate*> snapshot = m_delegates;      \
        for (CCIMEDelegate* delegate : snapshot) {                     \
            if (isRegistered(delegate)) delegate->method(info);        \
        }                                                              \
    } while (0)

// One info object is passed by reference to the delegates in turn, so a change made by one is seen
// by those after it.
void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    CC_IME_NOTIFY_ALL(keyboardWillShow);
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    CC_IME_NOTIFY_ALL(keyboardDidShow);
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    CC_IME_NOTIFY_ALL(keyboardWillHide);
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    CC_IME_NOTIFY_ALL(keyboardDidHide);
}
