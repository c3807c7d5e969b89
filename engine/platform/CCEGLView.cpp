// CCEGLView.cpp: the engine's GL view on the surface view.
#include "platform/CCEGLView.h"

#include <cmath>

#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "platform/CCDirectorCaller.h"
#include "platform/EAGLView.h"

// Passes the engine's view calls on to the surface view, which is looked up again on each call, so
// the surface part is skipped while there is none. Frame and design size are copied from the
// surface when the view is made. Later sizes come through resizeFrame, which lets the design
// follow the frame until a policy is set, and from then on fits the design to the new frame.
CCEGLView::CCEGLView() { updateFrameSizeFromSurface(); }

CCEGLView::~CCEGLView() {}

CCEGLView* CCEGLView::sharedOpenGLView() {
    static CCEGLView s_view;
    return &s_view;
}

void CCEGLView::updateFrameSizeFromSurface() {
    if (EAGLView* surface = EAGLView::sharedEGLView()) {
        const float width = static_cast<float>(surface->getWidth());
        const float height = static_cast<float>(surface->getHeight());
        m_obScreenSize = CCSize(width, height);
        m_obDesignResolutionSize = CCSize(width, height);
    }
}

void CCEGLView::resizeFrame(float width, float height) {
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) return;
    if (m_obScreenSize.width == width && m_obScreenSize.height == height) return;
    const ResolutionPolicy policy = m_eResolutionPolicy;
    if (policy == kResolutionUnKnown) {
        // setFrameSize changes the design size too but does not tell the director, so that is done
        // here; on the other path setDesignResolutionSize does it.
        setFrameSize(width, height);
        CCDirector* director = CCDirector::sharedDirectorIfAny();
        if (director != nullptr && director->getOpenGLView() == this) director->updateWinSizeFromView();
        return;
    }
    m_obScreenSize = CCSize(width, height);
    const CCSize design = m_obDesignResolutionSize;
    const bool fixed = policy == kResolutionFixedWidth || policy == kResolutionFixedHeight;
    // A 960 x 640 design of fixed height on a 1920 x 1080 frame gets the scale min(2, 1.6875) =
    // 1.6875: a picture 1620 pixels wide with bars of 150.
    setDesignResolutionSize(design.width, design.height, fixed ? kResolutionShowAll : policy);
    // The call above stored the policy it was given; the game's own is put back so that the next
    // resize takes the same path.
    m_eResolutionPolicy = policy;
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor) {
    if (m_eResolutionPolicy != kResolutionUnKnown) {
        CCLog("m_eResolutionPolicy == kResolutionUnKnown: the content scale factor cannot "
              "change after a design resolution is set");
        return false;
    }
    m_fScaleX = m_fScaleY = contentScaleFactor;
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->layoutSubviews();
    return true;
}

void CCEGLView::end() {
    CCDirectorCaller::destroy();
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->removeFromSuperview();
}

bool CCEGLView::isOpenGLReady() { return EAGLView::sharedEGLView() != nullptr; }

void CCEGLView::swapBuffers() {
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->swapBuffers();
}

void CCEGLView::setIMEKeyboardState(bool bOpen) {
    EAGLView* surface = EAGLView::sharedEGLView();
    if (surface == nullptr) return;
    if (bOpen) {
        surface->becomeFirstResponder();
    } else {
        surface->resignFirstResponder();
    }
}
