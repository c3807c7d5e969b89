// LuaStageTest.cpp: labels, menus, transitions, textures and the text field
// driven by scripts on a running headless stage, read back as pixels, tapped
// with touches and typed into with SDL text events.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "layers_scenes/CCScene.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "support/LuaSceneFixture.h"
#include "textures/CCTextureCache.h"

// Runs named steps of one Lua script on the stage and expects each to return an empty string, any
// other text being the failure. Before the steps, native functions are registered as globals so
// the script can advance a frame, read a pixel and tap; afterwards these globals, the cached
// textures and the written files are removed. The text field tests alternate between the two
// sides: a step attaches the field, C++ queues SDL events, pollEvents delivers them, and the next
// step checks the text.
class LuaStage : public LuaStepScriptTest {
protected:
    LuaStage() : LuaStepScriptTest("stage_test.lua") {}

    void beforeSteps() override {
        m_dir = makeScriptFolder("lua-stage");
        ASSERT_FALSE(m_dir.empty());
        lua_register(L, "frame", frameFromLua);
        lua_register(L, "pixel", pixel);
        lua_register(L, "tap", tap);
        lua_register(L, "captureLog", captureLuaLog);
    }

    void afterSteps() override {
        run("dir, frame, pixel, tap, captureLog = nil, nil, nil, nil, nil");
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        std::system(("rm -rf '" + m_dir + "'").c_str());
        // This picture lies in the writable path, outside the scratch folder, so it needs its own
        // removal.
        const std::string saved = CCFileUtils::sharedFileUtils()->getWritablePath() + "lua-stage-rt.png";
        std::remove(saved.c_str());
    }

    static int frameFromLua(lua_State*) {
        CCDirector::sharedDirector()->mainLoop();
        return 0;
    }

    // The running scene drawn alone into the cleared frame, then one pixel.
    static int pixel(lua_State* L) {
        const int x = static_cast<int>(luaL_checknumber(L, 1));
        const int y = static_cast<int>(luaL_checknumber(L, 2));
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
        if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) scene->visit();
        // Drawing must be complete before the pixel is read.
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Four results from 0 to 255 in the order red, green, blue, alpha; with no running scene
        // they are those of the cleared frame.
        for (unsigned char c : rgba) lua_pushnumber(L, c);
        return 4;
    }

    // A touch that begins and ends at (x, y) in GL coordinates of the 64x96 stage.
    static int tap(lua_State* L) {
        // Begin and end share one id, so they count as the same finger.
        int id = 3;
        float x = static_cast<float>(luaL_checknumber(L, 1));
        // The view measures y from the top, so a script's y of 10 becomes 86.
        float y = 96 - static_cast<float>(luaL_checknumber(L, 2));
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
        return 0;
    }

    void typeText(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // SDL's text buffer has a fixed size; snprintf cuts longer text and still ends it with a
        // zero.
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", utf8);
        // SDL_PushEvent gives 1 when the event was queued. The field sees nothing until pollEvents
        // runs.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pressKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::string m_dir;
};

TEST_F(LuaStage, LabelsShowTheirTextIncludingCjk) { EXPECT_EQ(step("labels"), ""); }

TEST_F(LuaStage, MenusAnswerTouchesAndScripts) { EXPECT_EQ(step("menus"), ""); }

TEST_F(LuaStage, ACrossFadeRunsToItsEndWithNodeEventsInOrder) { EXPECT_EQ(step("transition"), ""); }

TEST_F(LuaStage, EveryTransitionHandsOver) { EXPECT_EQ(step("everyTransition"), ""); }

TEST_F(LuaStage, TexturesAndRenderTexturesAreSavedAndReadBack) { EXPECT_EQ(step("textures"), ""); }

TEST_F(LuaStage, TextFieldsTakeTypedText) {
    ASSERT_EQ(step("fieldAttach"), "");
    EXPECT_TRUE(SDL_IsTextInputActive()) << "attaching starts text input";
    typeText("\xC3\xA9");      // é
    typeText("\xE4\xB8\xAD");  // 中
    typeText("ab");
    pressKey(SDLK_BACKSPACE);  // one character: b
    pressKey(SDLK_BACKSPACE);  // a
    pressKey(SDLK_BACKSPACE);  // 中, all three bytes
    // The queue is handled in order: é中ab loses b, a and 中, which leaves é.
    m_view->pollEvents();
    EXPECT_EQ(step("fieldCheck", "\xC3\xA9"), "");
    typeText("x");
    pressKey(SDLK_RETURN);  // ends editing
    // Queued behind Return, so it arrives when the field is already detached and the text stays
    // éx.
    typeText("lost");
    m_view->pollEvents();
    EXPECT_EQ(step("fieldCheck", "\xC3\xA9x"), "");
    EXPECT_FALSE(SDL_IsTextInputActive()) << "Return detached the field";
    EXPECT_EQ(step("fieldEdit"), "");
    EXPECT_FALSE(SDL_IsTextInputActive());
    frame();
}

TEST_F(LuaStage, ATextFieldDestroyedWhileAttachedStopsTextInput) {
    ASSERT_EQ(step("fieldDropAttach"), "");
    frame();  // only the stage holds the field now
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(step("fieldDrop"), "");
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Text arriving after the field is gone must pass without reaching it.
    typeText("nobody");
    m_view->pollEvents();
}

TEST_F(LuaStage, EveryFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    // One more frame runs the stage with whatever the sweep left on it.
    frame();
}
