// RootViewController.cpp: the GL view's controller.
#include "RootViewController.h"

#include "platform/CCCommon.h"
#include "platform/EAGLView.h"

RootViewController::RootViewController() : m_view(nullptr) {}

RootViewController::~RootViewController() {
    if (m_view == nullptr) return;
    // The view may outlive its controller: nothing must call back into it.
    m_view->setTapObserver(nullptr);
    m_view->setKeyboardObserver(nullptr);
    m_view->release();
}

bool RootViewController::setView(EAGLView* view) {
    if (view == nullptr || m_view != nullptr) return false;
    view->retain();
    m_view = view;
    viewDidLoad();
    return true;
}

void RootViewController::viewDidLoad() {
    if (m_view == nullptr) return;
    m_view->setTapObserver([this] { dismissKeyboard(); });
    // Kept for the life of the window, as the controller is.
    m_view->setKeyboardObserver([this](EAGLView::KeyboardNotification kind, const CCRect&,
                                       const CCRect& end, float) {
        if (kind == EAGLView::KeyboardWillShow) handleKeyboardDidShow(end);
    });
}

void RootViewController::dismissKeyboard() { resignFirstResponder(); }

void RootViewController::handleKeyboardDidShow(const CCRect& keyboardEndFrame) {
    CCLog("%s", "handleKeyboardDidShow:");
    CCLog("---->动态键盘高度:%f", static_cast<double>(keyboardEndFrame.size.height));
}

bool RootViewController::resignFirstResponder() {
    // The controller never takes the keyboard (the view does, for the engine's text
    // fields), so there is nothing to give up: the tap leaves any keyboard as it is.
    return true;
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait ||
           orientation == kInterfaceOrientationPortraitUpsideDown;
}

unsigned int RootViewController::supportedInterfaceOrientations() const {
    // Every orientation but upside down: 26.
    return (1u << kInterfaceOrientationPortrait) | (1u << kInterfaceOrientationLandscapeLeft) |
           (1u << kInterfaceOrientationLandscapeRight);
}

bool RootViewController::shouldAutorotate() const { return true; }

bool RootViewController::prefersStatusBarHidden() const { return true; }
