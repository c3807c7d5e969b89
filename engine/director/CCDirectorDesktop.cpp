// CCDirectorDesktop.cpp: the director's part of a desktop: the dispatchers of the
// keyboard, the mouse and gamepads, and the window's pointer, full screen and title.
#include "director/CCDirector.h"

#include "base/ccMacros.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "input/CCMouseDispatcher.h"
#include "platform/CCCommon.h"
#include "platform/EAGLView.h"

namespace {

// The shared view's window, unless there is none or it is headless.
PlatformWindow* shownWindow() {
    EAGLView* view = EAGLView::sharedEGLView();
    PlatformWindow* window = view != nullptr ? view->platformWindow() : nullptr;
    return window != nullptr && !window->isHeadless() ? window : nullptr;
}

}  // namespace

void CCDirector::createDesktopInput() {
    m_pKeyboardDispatcher = new CCKeyboardDispatcher();
    m_pMouseDispatcher = new CCMouseDispatcher();
    m_pGamepadDispatcher = new CCGamepadDispatcher();
}

void CCDirector::releaseDesktopInput() {
    CC_SAFE_RELEASE_NULL(m_pKeyboardDispatcher);
    CC_SAFE_RELEASE_NULL(m_pMouseDispatcher);
    CC_SAFE_RELEASE_NULL(m_pGamepadDispatcher);
}

bool CCDirector::isKeyDown(const char* name) {
    const std::string key = name != nullptr ? name : "";
    if (!CCKeyboardDispatcher::isKeyName(key)) {
        CCLogCall("CCDirector:isKeyDown: '%s' is no key name (docs/script-api.md lists them)",
                  ccTextForLog(key).c_str());
        return false;
    }
    return m_pKeyboardDispatcher != nullptr && m_pKeyboardDispatcher->isKeyDown(key);
}

void CCDirector::setCursorVisible(bool visible) {
    if (PlatformWindow* window = shownWindow()) window->setCursorVisible(visible);
}

void CCDirector::setFullscreen(bool fullscreen) {
    if (PlatformWindow* window = shownWindow()) window->setFullscreen(fullscreen);
}

void CCDirector::setWindowTitle(const char* title) {
    if (PlatformWindow* window = shownWindow()) window->setTitle(title != nullptr ? title : "");
}
