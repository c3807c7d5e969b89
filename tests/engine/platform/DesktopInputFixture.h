// DesktopInputFixture.h: the fixture of the window's input tests: a headless
// surface view, the director's keyboard and gamepad dispatchers, and a record of
// what the receivers heard.
#ifndef TESTS_ENGINE_PLATFORM_DESKTOPINPUTFIXTURE_H
#define TESTS_ENGINE_PLATFORM_DESKTOPINPUTFIXTURE_H

#include <SDL.h>

#include "PlatformTestSupport.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"

class DesktopInputBadInput : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        keyboard = CCDirector::sharedDirector()->getKeyboardDispatcher();
        gamepads = CCDirector::sharedDirector()->getGamepadDispatcher();
        ASSERT_NE(keyboard, nullptr);
        ASSERT_NE(gamepads, nullptr);
    }

    // A press and release of the key, as the window reports them, with the repeats
    // of a key held down between them.
    static void pushKey(SDL_Scancode code, SDL_Keycode sym, int repeats = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = sym;
        for (int i = 0; i <= repeats; ++i) {
            event.key.repeat = static_cast<Uint8>(i > 0 ? 1 : 0);
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        }
        event.type = SDL_KEYUP;
        event.key.repeat = 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    CCKeyboardDispatcher* keyboard = nullptr;
    CCGamepadDispatcher* gamepads = nullptr;
    CallLog log;
};

#endif  // TESTS_ENGINE_PLATFORM_DESKTOPINPUTFIXTURE_H
