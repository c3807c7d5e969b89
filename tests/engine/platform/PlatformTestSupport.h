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
#include "support/HeadlessView.h"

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
        m_view = openHeadlessView(64, 96);
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override {
        // Ends a director a test made: its next pass purges it and ends the view.
        closeHeadlessView(m_view);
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
