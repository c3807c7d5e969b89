// PlatformTestSupport.h: shared pieces of the platform tests: an autorelease pool per
// test, a headless surface view, window mouse events, and a record of calls.
#ifndef TESTS_ENGINE_PLATFORM_PLATFORMTESTSUPPORT_H
#define TESTS_ENGINE_PLATFORM_PLATFORMTESTSUPPORT_H

#include <SDL.h>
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

// Queues a mouse event at (x, y) in window units, as the window reports one: a press or
// release of `button` (the left one unless named), or a move with the buttons of `held`
// down (the left one unless named).
inline void pushMouseEvent(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                           Uint32 held = SDL_BUTTON_LMASK) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = held;
    } else {
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Queues the window's loss (or gain) of the input focus.
inline void pushFocusEvent(bool gained) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Calls in the order they happened.
struct CallLog {
    std::vector<std::string> calls;
    void add(const std::string& call) { calls.push_back(call); }
    void clear() { calls.clear(); }
};

#endif
