// CCMessageBox.cpp: the alert box, shown without waiting.
#include "platform/CCCommon.h"
#include "platform/PlatformWindow.h"

void CCMessageBox(const char* pszMsg, const char* pszTitle) {
    platformShowMessage(pszTitle, pszMsg);
}
