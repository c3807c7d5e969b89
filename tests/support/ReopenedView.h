// ReopenedView.h: a test with a headless view that a director draws in, which
// the test may close and open anew, as after the game's view ended.
#ifndef TESTS_SUPPORT_REOPENEDVIEW_H
#define TESTS_SUPPORT_REOPENEDVIEW_H

#include <gtest/gtest.h>

#include <vector>

#include "base/CCAutoreleasePool.h"
#include "support/HeadlessView.h"

class ReopenedViewTest : public testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        openView();
    }
    void TearDown() override {
        closeHeadlessView(m_view);
        CCPoolManager::sharedPoolManager()->pop();
    }

    // A view, with a director that draws in it.
    void openView() {
        m_view = openHeadlessView(64, 96);
        ASSERT_NE(m_view, nullptr);
        CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());
    }

    // A new view in place of the current one, as after the game's view ended.
    void reopenView() {
        closeHeadlessView(m_view);
        openView();
    }

    // Frees what the pool holds, as the end of a frame does.
    static void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    // The colour (red, green, blue) at the middle of the view.
    static std::vector<unsigned char> centre() {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(32, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<unsigned char>(rgba, rgba + 3);
    }

    // The view cleared to black, draw() run and finished: the colour it left
    // at the middle of the view.
    template <class Draw>
    static std::vector<unsigned char> drawnCentre(Draw draw) {
        glClearColor(0, 0, 0, 1);
        CCDirector::clearFrame();
        draw();
        glFinish();
        return centre();
    }

    EAGLView* m_view = nullptr;
};

#endif
