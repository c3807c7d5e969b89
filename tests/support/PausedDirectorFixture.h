// PausedDirectorFixture.h: a director on a headless view that moves only by the
// steps a test gives it, inside the test's own autorelease pool.
#ifndef TESTS_SUPPORT_PAUSEDDIRECTORFIXTURE_H
#define TESTS_SUPPORT_PAUSEDDIRECTORFIXTURE_H

#include <gtest/gtest.h>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"
#include "support/HeadlessView.h"

class PausedDirectorTest : public ::testing::Test {
protected:
    PausedDirectorTest(float width, float height) : m_width(width), m_height(height) {}

    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        m_view = openHeadlessView(m_width, m_height);
        ASSERT_NE(m_view, nullptr);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->pause();
    }

    // The script engine a test installed goes with it.
    void TearDown() override {
        closeHeadlessView(m_view);
        CCPoolManager::sharedPoolManager()->pop();
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }

    // One scheduler pass of dt seconds, then a frame (scene changes take effect).
    void frame(float dt = 0) {
        director->getScheduler()->update(dt);
        director->drawScene();
    }

    CCDirector* director = nullptr;

private:
    float m_width;
    float m_height;
    EAGLView* m_view = nullptr;
};

#endif
