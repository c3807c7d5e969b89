// LuaDesktopInputTest.cpp: keys, the mouse and gamepads reaching the script handlers of
// layers, with the arguments the script API lists, in the order the layers joined.
#include <SDL.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/LuaSceneFixture.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "platform/CCFileUtils.h"
#include "platform/DesktopInput.h"
#include "platform/InputRecorder.h"
#include "platform/InputScript.h"

namespace {

// Two layers that log each call as "layer:arg,arg,..." (the mouse's numbers rounded
// to whole points: the view's scale is a little off 1), the first
// joined before the second; the second takes the mouse and gamepads as well.
const char* const kLayers = R"(
calls = {}
local function logger(name, numbers)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      parts[i] = type(v) == 'number' and string.format(numbers or '%.4g', v) or tostring(v)
    end
    calls[#calls + 1] = name .. ':' .. table.concat(parts, ',')
  end
end
scene = CCScene:create()
first = CCLayer:create()
first:registerScriptKeyboardHandler(logger('first'))
first:setKeyboardEnabled(true)
second = CCLayer:create()
second:registerScriptKeyboardHandler(logger('second'))
second:setKeyboardEnabled(true)
second:registerScriptMouseHandler(logger('second', '%.0f'))
second:setMouseEnabled(true)
second:registerScriptGamepadHandler(logger('second'))
second:setGamepadEnabled(true)
scene:addChild(first)
scene:addChild(second)
CCDirector:sharedDirector():runWithScene(scene)
)";

}  // namespace

class LuaDesktopInputTest : public LuaSceneTest {
protected:
    std::string calls() {
        eval("return table.concat(calls, '|')");
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        EXPECT_EQ(run("calls = {}"), "");
        return text;
    }
    void TearDown() override {
        EXPECT_EQ(run("scene, first, second, third = nil, nil, nil, nil"), "");
        LuaSceneTest::TearDown();
    }
};

TEST_F(LuaDesktopInputTest, KeysReachTheLayersInOrderWithRepeatsAndModifiers) {
    ASSERT_EQ(run(kLayers), "");
    frame();
    desktop_input::key(true, "lshift", true);
    desktop_input::key(true, "a", true);
    desktop_input::key(true, "a", true);  // held: a repeat
    desktop_input::key(true, "rctrl", true);
    desktop_input::key(false, "a", true);
    desktop_input::key(false, "lshift", true);
    desktop_input::key(false, "rctrl", true);
    desktop_input::key(false, "left", true);  // never down: nothing
    EXPECT_EQ(calls(),
              "first:down,lshift,false,shift|second:down,lshift,false,shift|"
              "first:down,a,false,shift|second:down,a,false,shift|"
              "first:down,a,true,shift|second:down,a,true,shift|"
              "first:down,rctrl,false,shift+ctrl|second:down,rctrl,false,shift+ctrl|"
              "first:up,a,false,shift+ctrl|second:up,a,false,shift+ctrl|"
              "first:up,lshift,false,ctrl|second:up,lshift,false,ctrl|"
              "first:up,rctrl,false,|second:up,rctrl,false,");

    // isKeyDown follows the keys, also those a text field took; an unknown name is
    // not down. A key the layers heard go down they hear go up, field or not; one they
    // did not, they do not.
    desktop_input::key(true, "space", false);
    desktop_input::key(true, "tab", true);
    desktop_input::key(false, "tab", false);
    desktop_input::key(true, "home", false);
    desktop_input::key(false, "home", true);
    EXPECT_EQ(calls(), "first:down,tab,false,|second:down,tab,false,|first:up,tab,false,|second:up,tab,false,");
    lua_register(L, "captureLog", captureLuaLog);
    ASSERT_EQ(run("local d = CCDirector:sharedDirector()\n"
                  "assert(d:isKeyDown('space') and not d:isKeyDown('a'))\n"
                  "assert(d:isKeyDown('') == false)\n"
                  "local log, down = captureLog(function() return d:isKeyDown('Space') end)\n"
                  "assert(down == false)\n"
                  "assert(log:find(\"CCDirector:isKeyDown: 'Space' is no key name\", 1, true), log)\n"
                  "assert(log:find('(called at [string', 1, true), log)\n"
                  "captureLog = nil"),
              "");

    // A layer that leaves in a handler gets nothing more; one that disables its keys
    // neither.
    ASSERT_EQ(run("first:registerScriptKeyboardHandler(function() second:removeFromParentAndCleanup(true) end)"), "");
    desktop_input::key(true, "f5", true);
    EXPECT_EQ(calls(), "");
    ASSERT_EQ(run("first:setKeyboardEnabled(false)"), "");
    desktop_input::key(true, "f6", true);
    EXPECT_EQ(calls(), "");

    // A layer that joins in a handler gets the keys from the next one on.
    ASSERT_EQ(run("third = CCLayer:create(); scene:addChild(third)\n"
                  "third:registerScriptKeyboardHandler(function(e, n) calls[#calls + 1] = 'third:' .. e .. ',' .. n end)\n"
                  "first:registerScriptKeyboardHandler(function() third:setKeyboardEnabled(true) end)\n"
                  "first:setKeyboardEnabled(true)"),
              "");
    desktop_input::key(true, "f7", true);
    EXPECT_EQ(calls(), "");
    desktop_input::key(true, "f8", true);
    EXPECT_EQ(calls(), "third:down,f8");
}

TEST_F(LuaDesktopInputTest, TheMouseReachesTheLayersInDesignPoints) {
    ASSERT_EQ(run(kLayers), "");
    frame();
    // The 64x96 view shows the 64x96 design area: pixel (x, y) is point (x, 96 - y).
    desktop_input::mouseWheel(0, -2, 10, 20);
    desktop_input::mouseButton(true, 3, 30, 40);
    desktop_input::mouseButton(false, 3, 31, 41);
    desktop_input::mouseButton(true, 2, 5, 6);
    desktop_input::mouseButton(false, 2, 5, 6);
    desktop_input::mouseButton(true, 1, 5, 6);  // the first button is touch 0
    desktop_input::mouseMove(12, 90);
    EXPECT_EQ(calls(), "second:wheel,0,-2,10,76|second:down,3,30,56|second:up,3,31,55|"
                       "second:down,2,5,90|second:up,2,5,90|second:move,12,6");
    ASSERT_EQ(run("second:setMouseEnabled(false)"), "");
    desktop_input::mouseMove(1, 1);
    EXPECT_EQ(calls(), "");
    // Headless, the window's calls do nothing, and fail nothing.
    ASSERT_EQ(run("local d = CCDirector:sharedDirector()\n"
                  "d:setCursorVisible(false); d:setFullscreen(true); d:setWindowTitle('headless')"),
              "");
}

// A wheel handler that takes its own layer off the stage, and the layer that joined
// after it: that layer hears nothing of the turn, and the next turn reaches no one.
TEST_F(LuaDesktopInputTest, AWheelHandlerThatTakesItsLayerOffTheStage) {
    ASSERT_EQ(run(kLayers), "");
    frame();
    ASSERT_EQ(run("third = CCLayer:create()\n"
                  "third:registerScriptMouseHandler(function(kind) calls[#calls + 1] = 'third:' .. kind end)\n"
                  "third:setMouseEnabled(true)\n"
                  "scene:addChild(third)\n"
                  "second:registerScriptMouseHandler(function(kind, dx, dy)\n"
                  "  calls[#calls + 1] = 'second:' .. kind .. ',' .. dx .. ',' .. dy\n"
                  "  second:removeFromParentAndCleanup(true)\n"
                  "  third:removeFromParentAndCleanup(true)\n"
                  "end)"),
              "");
    desktop_input::mouseWheel(0.25f, -0.5f, 10, 20);
    EXPECT_EQ(calls(), "second:wheel,0.25,-0.5");
    desktop_input::mouseWheel(0, -1, 10, 20);
    EXPECT_EQ(calls(), "");
    frame();
}

TEST_F(LuaDesktopInputTest, GamepadsReachTheLayersWithTheirDeadZone) {
    ASSERT_EQ(run(kLayers), "");
    frame();
    desktop_input::gamepadButton(0, true, "a");  // no pad 0 yet: nothing
    desktop_input::gamepadConnected(0, true);
    desktop_input::gamepadConnected(0, true);  // connected already
    desktop_input::gamepadButton(0, true, "a");
    desktop_input::gamepadButton(0, true, "a");  // down already
    desktop_input::gamepadAxis(0, "leftx", 0.1f);  // in the dead zone: still 0
    desktop_input::gamepadAxis(0, "leftx", -0.5f);
    desktop_input::gamepadAxis(0, "leftx", -0.5f);  // unchanged
    desktop_input::gamepadAxis(0, "righttrigger", 2);  // read as its end
    desktop_input::gamepadButton(0, true, "dpup");
    desktop_input::gamepadButton(0, false, "dpup");
    desktop_input::gamepadAxis(0, "nosuchaxis", 1);
    desktop_input::gamepadButton(0, true, "nosuchbutton");
    // Pulled out with a held button and moved axes: they are let go first.
    desktop_input::gamepadConnected(0, false);
    EXPECT_EQ(calls(), "second:connected,0|second:down,0,a|second:axis,0,leftx,-0.5|"
                       "second:axis,0,righttrigger,1|second:down,0,dpup|second:up,0,dpup|"
                       "second:up,0,a|second:axis,0,leftx,0|second:axis,0,righttrigger,0|"
                       "second:disconnected,0");
}

// A controller attached through the platform library's virtual joysticks, as a real
// one would be plugged in: its buttons and axes reach the handler by their standard
// names, and its removal lets go of what it held; a recording in front of the view
// writes each as its line.
TEST_F(LuaDesktopInputTest, AVirtualControllerReachesTheHandlerAndIsRecorded) {
    ASSERT_EQ(run(kLayers), "");
    frame();
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pad-recording-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(folder + "/pad.input", error)) << error;
    recorder.forwardTo(m_view);
    recorder.setFrame(7);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    m_view->pollEvents(recorder);
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    const auto settle = [&] {
        // The virtual driver reports what was set at its next update.
        SDL_JoystickUpdate();
        m_view->pollEvents(recorder);
    };
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1), 0) << SDL_GetError();
    settle();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    settle();
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // in the dead zone
    settle();
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    settle();
    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    m_view->pollEvents(recorder);
    EXPECT_EQ(calls(), "second:connected,0|second:down,0,a|second:up,0,a|second:down,0,dpup|"
                       "second:axis,0,leftx,-1|second:axis,0,righttrigger,1|"
                       "second:axis,0,leftx,0|second:axis,0,righttrigger,0|second:up,0,dpup|"
                       "second:disconnected,0");
    ASSERT_TRUE(recorder.close(error)) << error;
    InputScript recorded;
    ASSERT_TRUE(recorded.load(folder + "/pad.input", error)) << error;
    std::string lines;
    for (const InputEvent& event : recorded.events()) {
        if (event.kind == InputEvent::Kind::Pad) lines += InputScript::format(event) + "|";
    }
    EXPECT_EQ(lines.substr(0, lines.find("7 pad axis 0 leftx -1")),
              "7 pad connect 0|7 pad down 0 a|7 pad up 0 a|7 pad down 0 dpup|7 pad axis 0 leftx 0.0915555283|")
        << lines;
    EXPECT_NE(lines.find("7 pad axis 0 righttrigger 1|"), std::string::npos) << lines;
    EXPECT_NE(lines.find("7 pad up 0 dpup|7 pad disconnect 0|"), std::string::npos) << lines;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A gamecontrollerdb.txt in the game's folder adds its mappings to the platform
// library's, for pads it does not know (the virtual pads of these tests it knows, so
// the file's mapping is looked for in the library's list of mappings).
TEST_F(LuaDesktopInputTest, TheGameFoldersMappingsReachThePlatform) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pad-mappings-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string root = CCFileUtils::getResourceRoot();
    CCFileUtils::setResourceRoot(folder);
    const int before = SDL_GameControllerNumMappings();
    desktop_input::loadGamepadMappings(*m_view->platformWindow());  // no file: nothing
    EXPECT_EQ(SDL_GameControllerNumMappings(), before);
    std::ofstream(folder + "/gamecontrollerdb.txt")
        << "# a pad of a test's\n03000000aa5500001d00000000000000,Test pad of the game,a:b1,b:b0,platform:Linux,\n";
    desktop_input::loadGamepadMappings(*m_view->platformWindow());
    CCFileUtils::setResourceRoot(root);
    ASSERT_EQ(SDL_GameControllerNumMappings(), before + 1);
    char* mapping = SDL_GameControllerMappingForIndex(before);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Test pad of the game,a:b1,b:b0"), std::string::npos) << mapping;
    SDL_free(mapping);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
