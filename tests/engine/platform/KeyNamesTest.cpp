// KeyNamesTest.cpp: the key names scripts use are exactly those the window gives keys,
// one key each.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "input/CCKeyboardDispatcher.h"
#include "platform/linux/SdlKeyNames.h"

TEST(KeyNamesTest, EveryKeyNameIsTheWindowsNameOfOneKey) {
    std::map<std::string, int> keysNamed;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (const char* name = keyNameOfScancode(code)) {
            EXPECT_TRUE(CCKeyboardDispatcher::isKeyName(name)) << name;
            ++keysNamed[name];
        }
    }
    for (const std::string& name : CCKeyboardDispatcher::keyNames()) {
        EXPECT_EQ(keysNamed[name], 1) << name;
    }
    EXPECT_EQ(keysNamed.size(), CCKeyboardDispatcher::keyNames().size());
    // The names of the examples scripts are shown.
    for (const char* name : {"left", "a", "space", "f5", "lshift", "escape", "return", "kp_0", "0"}) {
        EXPECT_TRUE(CCKeyboardDispatcher::isKeyName(name)) << name;
    }
    EXPECT_EQ(keyNameOfScancode(SDL_SCANCODE_A), std::string("a"));
    EXPECT_EQ(keyNameOfScancode(SDL_SCANCODE_0), std::string("0"));
    EXPECT_EQ(keyNameOfScancode(SDL_SCANCODE_F13), std::string("f13"));
    EXPECT_EQ(keyNameOfScancode(-1), nullptr);
    EXPECT_EQ(keyNameOfScancode(SDL_NUM_SCANCODES), nullptr);
}
