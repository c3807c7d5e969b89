// HeadlessView.h: a headless surface view for tests that draw or take touches
// through the engine's GL view, and its tear-down with the director a test made.
#ifndef TESTS_SUPPORT_HEADLESSVIEW_H
#define TESTS_SUPPORT_HEADLESSVIEW_H

#include <array>

#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"

// A headless view of width x height pixels whose size the engine's GL view
// takes; with fitDesign the design resolution is the same size, stretched
// exactly. Touch slots start empty. Retained: give it to closeHeadlessView.
// nullptr when no view could be made.
inline EAGLView* openHeadlessView(float width, float height, bool fitDesign = true) {
    EAGLView::setHeadless(true);
    EAGLView* view = EAGLView::viewWithFrame(CCRect(0, 0, width, height), kEAGLColorFormatRGBA8,
                                             GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (view == nullptr) return nullptr;
    view->retain();
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    glView->updateFrameSizeFromSurface();
    if (fitDesign) glView->setDesignResolutionSize(width, height, kResolutionExactFit);
    CCEGLViewProtocol::resetTouchSlots();
    return view;
}

// Ends a director the test made (its next pass purges it and ends the view),
// forgets touches and the touch delegate, and releases the view (may be null).
inline void closeHeadlessView(EAGLView* view) {
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
        director->end();
        director->mainLoop();
    }
    CCEGLViewProtocol::resetTouchSlots();
    CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
    if (view != nullptr) {
        view->removeFromSuperview();
        view->release();
    }
}

// Makes eight small array buffers in the current context, as somebody else's
// objects: GL names a view made after another closed hands out again, which
// the engine's objects of the closed view must leave alone. Returns their names.
inline std::array<GLuint, 8> takeBuffersOfSomebodyElse() {
    std::array<GLuint, 8> others = {};
    glGenBuffers(8, others.data());
    const unsigned char small[16] = {};
    for (GLuint name : others) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, sizeof small, small, GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return others;
}

#endif
