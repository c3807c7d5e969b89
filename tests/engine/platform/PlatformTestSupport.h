// PlatformTestSupport.h: shared pieces of the platform tests: an autorelease pool per
// test, a headless surface view, and a record of calls.
#ifndef TESTS_ENGINE_PLATFORM_PLATFORMTESTSUPPORT_H
#define TESTS_ENGINE_PLATFORM_PLATFORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"

// Objects autoreleased in a test are released when it ends.
class PoolTest : public testing::Test {
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// A headless surface view of 64x96 pixels; the engine's GL view takes its size.
class SurfaceTest : public PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        EAGLView::setHeadless(true);
        m_view = EAGLView::viewWithFrame(CCRect(0, 0, 64, 96), kEAGLColorFormatRGBA8,
                                         GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        ASSERT_NE(m_view, nullptr);
        m_view->retain();
        CCEGLView* glView = CCEGLView::sharedOpenGLView();
        glView->updateFrameSizeFromSurface();
        glView->setDesignResolutionSize(64, 96, kResolutionExactFit);
        CCEGLViewProtocol::resetTouchSlots();
    }
    void TearDown() override {
        // Ends a director a test made: its next pass purges it and ends the view.
        if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
            director->end();
            director->mainLoop();
        }
        CCEGLViewProtocol::resetTouchSlots();
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        if (m_view != nullptr) {
            m_view->removeFromSuperview();
            m_view->release();
        }
        PoolTest::TearDown();
    }

    EAGLView* m_view = nullptr;
};

// Calls in the order they happened.
struct CallLog {
    std::vector<std::string> calls;
    void add(const std::string& call) { calls.push_back(call); }
    void clear() { calls.clear(); }
};

#endif
