// CCIMEDispatcher.h: routes typed text to the attached IME delegate and keyboard
// notifications to every registered one.
#ifndef ENGINE_PLATFORM_CCIMEDISPATCHER_H
#define ENGINE_PLATFORM_CCIMEDISPATCHER_H

#include <vector>

#include "platform/CCIMEDelegate.h"

class CCIMEDispatcher {
public:
    // Made on first use; lives until the process ends.
    static CCIMEDispatcher* sharedDispatcher();

    // Text from the keyboard: UTF-8, len bytes. Ignored for null, len <= 0 or when no
    // delegate is attached.
    void dispatchInsertText(const char* pText, int nLen);
    void dispatchDeleteBackward();
    // The attached delegate's text, or "" when none is attached.
    const char* getContentText();

    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    // Null and repeated delegates are ignored; the newest comes first.
    void addDelegate(CCIMEDelegate* pDelegate);
    // Clears the attachment (without a detach call) when the delegate is attached.
    void removeDelegate(CCIMEDelegate* pDelegate);
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);

    CCIMEDelegate* attachedDelegate() const { return m_pAttached; }
    bool isRegistered(CCIMEDelegate* pDelegate) const;

private:
    CCIMEDispatcher();

    std::vector<CCIMEDelegate*> m_delegates;  // newest first, not retained
    CCIMEDelegate* m_pAttached;
};

#endif
