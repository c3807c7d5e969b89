// CCMessageBox.cpp: the alert box. The log always gets its text; in a window on a
// display the user also sees it in a one-button alert, and the call returns when
// the alert is dismissed. Headless it never waits.
#include "platform/CCCommon.h"
#include "platform/PlatformWindow.h"
#include "platform/linux/MessageBoxSdl.h"

void CCMessageBox(const char* pszMsg, const char* pszTitle) {
    platformShowMessage(pszTitle, pszMsg);
    platformShowBlockingAlert(pszTitle, pszMsg, "OK");
}
