// ReopenedView.h: a test with a headless view that a director draws in, which
// the test may close and open anew, as after the game's view ended.
#ifndef TESTS_SUPPORT_REOPENEDVIEW_H
#define TESTS_SUPPORT_REOPENEDVIEW_H

#include <gtest/gtest.h>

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

    EAGLView* m_view = nullptr;
};

#endif
