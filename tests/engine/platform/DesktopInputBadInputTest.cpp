// DesktopInputBadInputTest.cpp: the window's keys, touches, mouse and gamepads reaching
// receivers that change the world while they are told: open a text field with the
// key they hear, raise events of their own, leave in the middle of a delivery, or
// take the place of others while a key or button is held.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DesktopInputFixture.h"
#include "support/CapturedLog.h"
#include "base/CCSet.h"
#include "director/ScriptErrorOverlay.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCMouseDispatcher.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCFileUtils.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/DesktopInput.h"
#include "platform/InputRecorder.h"
#include "platform/InputScript.h"
#include "platform/TouchSources.h"
#include "support/HeapInUse.h"

namespace {

// A key receiver (a layer with the keyboard enabled) that runs what the test gives it.
class Keys : public CCObject, public CCKeyboardDelegate {
public:
    void keyboardEvent(const CCKeyboardEvent& event) override {
        if (onKey) onKey(event);
    }
    std::function<void(const CCKeyboardEvent&)> onKey;
};

class Pads : public CCObject, public CCGamepadDelegate {
public:
    void gamepadEvent(const CCGamepadEvent& event) override {
        if (onEvent) onEvent(event);
    }
    std::function<void(const CCGamepadEvent&)> onEvent;
};

class Keypad : public CCObject, public CCKeypadDelegate {
public:
    explicit Keypad(CallLog& log) : m_log(log) {}
    void keyBackClicked() override { m_log.add("keypad back"); }
    void keyMenuClicked() override { m_log.add("keypad menu"); }

private:
    CallLog& m_log;
};

// A text field that closes the keyboard when it stops editing and, as the engine's
// fields do, stops editing at a new line.
class Field : public CCIMEDelegate {
public:
    explicit Field(CallLog& log) : m_log(log) {}

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void didAttachWithIME() override { CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true); }
    void didDetachWithIME() override {
        m_log.add("field closed");
        CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    }
    void insertText(const char* text, int len) override {
        const std::string typed(text, static_cast<size_t>(len));
        m_log.add("typed " + (typed == "\n" ? std::string("newline") : typed));
        if (typed == "\n") detachWithIME();
    }
    void deleteBackward() override { m_log.add("typed backspace"); }

private:
    CallLog& m_log;
};

// A game that opens its chat field when Return (or another key the field also takes)
// goes down: the press that opened the field is the layer's, and is neither typed
// into the field (which a new line would close again at once) nor taken by it.
TEST_F(DesktopInputBadInput, TheKeyThatOpensATextFieldIsNotTypedIntoIt) {
    struct Case {
        SDL_Scancode code;
        SDL_Keycode sym;
        const char* name;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, "return", {"layer down return", "layer up return"}},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "kp_enter", {"layer down kp_enter", "layer up kp_enter"}},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "backspace", {"layer down backspace", "layer up backspace"}},
        // Escape reached the layers, so it reaches the keypad's receivers as well.
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "escape", {"layer down escape", "keypad back", "layer up escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Field field(log);
        Keys* layer = new Keys();
        Keypad* keypad = new Keypad(log);
        layer->onKey = [&](const CCKeyboardEvent& event) {
            log.add(std::string("layer ") + (event.down ? "down " : "up ") + event.name);
            if (event.down && std::string(event.name) == c.name) field.attachWithIME();
        };
        keyboard->addDelegate(layer);
        CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(keypad);
        pushKey(c.code, c.sym);
        m_view->pollEvents();
        EXPECT_EQ(log.calls, c.heard);
        EXPECT_TRUE(m_view->isFirstResponder());

        // The next press is the field's.
        log.clear();
        pushKey(c.code, c.sym);
        m_view->pollEvents();
        EXPECT_FALSE(log.calls.empty());
        EXPECT_NE(log.calls.front().rfind("layer", 0), 0u) << log.calls.front();
        field.detachWithIME();
        keyboard->removeDelegate(layer);
        CCDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(keypad);
        layer->release();
        keypad->release();
    }
}

// A press that is not the layers' stays so while it is held: the Return that a text
// field takes ends the typing and closes the field, and the key pressed to put a shown
// script error away goes to the panel; held a moment longer, either repeats. The
// layers hear neither those repeats nor the release (a chat that opens on Return
// opened again, a held Space made the game jump), and the next press is theirs.
TEST_F(DesktopInputBadInput, APressTheLayersDidNotHearIsNotTheirsWhileHeld) {
    Field field(log);
    const struct Case {
        const char* what;
        SDL_Scancode code;
        SDL_Keycode sym;
        std::function<void()> takeTheKey;
        std::vector<std::string> heldPress;
    } cases[] = {
        {"a text field", SDL_SCANCODE_RETURN, SDLK_RETURN,
         [&] {
             field.attachWithIME();
             ASSERT_TRUE(m_view->isFirstResponder());
         },
         {"typed newline", "field closed"}},
        {"a script error shown", SDL_SCANCODE_SPACE, SDLK_SPACE,
         [] { ScriptErrorOverlay::show("main.lua:3: attempt to call a nil value"); }, {}},
    };
    Keys* layer = new Keys();
    layer->onKey = [this](const CCKeyboardEvent& event) {
        log.add(std::string("layer ") + (event.down ? "down " : "up ") + event.name + (event.repeat ? " again" : ""));
    };
    keyboard->addDelegate(layer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.takeTheKey();
        pushKey(c.code, c.sym, 2);
        m_view->pollEvents();
        EXPECT_EQ(log.calls, c.heldPress);
        EXPECT_FALSE(ScriptErrorOverlay::isShown());
        EXPECT_FALSE(m_view->isFirstResponder());
        log.clear();
        pushKey(c.code, c.sym);
        m_view->pollEvents();
        const std::string name = c.code == SDL_SCANCODE_RETURN ? "return" : "space";
        EXPECT_EQ(log.calls, (std::vector<std::string>{"layer down " + name, "layer up " + name}));
    }
    keyboard->removeDelegate(layer);
    layer->release();
}

// A pad pulled out while buttons are held: its receivers hear each held button go up
// and then the pad go, once, whatever they do meanwhile: pull the pad out themselves
// (a game that feeds its own pad events), or press another button of it.
TEST_F(DesktopInputBadInput, APadPulledOutIsReportedGoneOnceWithNothingHeld) {
    struct Case {
        const char* what;
        std::function<void(CCGamepadDispatcher*, const CCGamepadEvent&)> onUp;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"pulled out by a receiver",
         [](CCGamepadDispatcher* pads, const CCGamepadEvent& event) {
             if (std::string(event.name) == "a") pads->dispatchConnected(event.id, false);
         },
         {"up a", "up b", "axis leftx 0", "disconnected"}},
        {"pressed by a receiver",
         [](CCGamepadDispatcher* pads, const CCGamepadEvent& event) {
             if (std::string(event.name) == "a") pads->dispatchButton(event.id, true, "x");
         },
         {"up a", "down x", "up b", "axis leftx 0", "up x", "disconnected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Pads* receiver = new Pads();
        bool pulling = false;
        receiver->onEvent = [&](const CCGamepadEvent& event) {
            if (!pulling) return;
            static const char* const kinds[] = {"connected", "disconnected", "down", "up", "axis"};
            std::string line = kinds[event.kind];
            if (event.kind != CCGamepadEvent::Connected && event.kind != CCGamepadEvent::Disconnected) {
                line += std::string(" ") + event.name;
            }
            if (event.kind == CCGamepadEvent::Axis) line += " " + std::to_string(static_cast<int>(event.value));
            log.add(line);
            if (event.kind == CCGamepadEvent::Up) c.onUp(gamepads, event);
        };
        gamepads->addDelegate(receiver);
        ASSERT_TRUE(gamepads->dispatchConnected(0, true));
        gamepads->dispatchButton(0, true, "a");
        gamepads->dispatchButton(0, true, "b");
        gamepads->dispatchAxis(0, "leftx", 1);
        pulling = true;
        gamepads->dispatchConnected(0, false);
        pulling = false;
        EXPECT_EQ(log.calls, c.heard);
        EXPECT_FALSE(gamepads->isConnected(0));
        gamepads->removeDelegate(receiver);
        receiver->release();
    }
}

// The layers change while a key is held: the scene it replaced, the layer that was
// there hears its down, the new scene's layer joins. A layer hears a key go up only
// when it heard it go down; one that joined as the key was held hears it go up once
// it heard a repeat of its down.
TEST_F(DesktopInputBadInput, ALayerThatJoinedWhileAKeyWasHeldHearsNoLoneRelease) {
    Keys* menu = new Keys();
    Keys* game = new Keys();
    const auto hear = [&](const char* who) {
        return [this, who](const CCKeyboardEvent& event) {
            log.add(std::string(who) + (event.down ? " down " : " up ") + event.name + (event.repeat ? " again" : ""));
        };
    };
    menu->onKey = [&](const CCKeyboardEvent& event) {
        hear("menu")(event);
        // Return starts the game: the menu's scene goes, the game's comes.
        if (event.down && std::string(event.name) == "return") {
            keyboard->removeDelegate(menu);
            keyboard->addDelegate(game);
        }
    };
    game->onKey = hear("game");
    keyboard->addDelegate(menu);
    keyboard->dispatchKey(true, "a");
    keyboard->dispatchKey(true, "return");
    keyboard->dispatchKey(true, "a");  // held: a repeat, which the game hears
    keyboard->dispatchKey(false, "return");
    keyboard->dispatchKey(false, "a");
    keyboard->dispatchKey(true, "return");
    keyboard->dispatchKey(false, "return");
    // A layer that leaves and joins again as the key is held (moved to another
    // parent) heard its down, and hears it go up.
    keyboard->dispatchKey(true, "b");
    keyboard->removeDelegate(game);
    keyboard->addDelegate(game);
    keyboard->dispatchKey(false, "b");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"menu down a", "menu down return", "game down a again",
                                                   "game up a", "game down return", "game up return",
                                                   "game down b", "game up b"}));
    keyboard->removeDelegate(game);
    menu->release();
    game->release();
}

// A layer that hears pads and the mouse: "NAME down", "NAME up" for a button.
class Buttons : public CCObject, public CCGamepadDelegate, public CCMouseDelegate {
public:
    Buttons(CallLog& log, const char* name) : m_log(log), m_name(name) {}
    void gamepadEvent(const CCGamepadEvent& event) override {
        if (event.kind == CCGamepadEvent::Down || event.kind == CCGamepadEvent::Up) {
            m_log.add(m_name + (event.kind == CCGamepadEvent::Down ? " down" : " up"));
        }
    }
    void mouseEvent(const CCMouseEvent& event) override {
        if (event.kind == CCMouseEvent::Down || event.kind == CCMouseEvent::Up) {
            m_log.add(m_name + (event.kind == CCMouseEvent::Down ? " down" : " up"));
        }
    }

private:
    CallLog& m_log;
    std::string m_name;
};

// The same for a pad's button and the mouse's right button: the menu's layer starts
// the game on its press, and the game's layer, which joined as the button was held,
// does not hear it go up alone (a game that counts the buttons held counted one
// below none). One that leaves and joins again as the button is held heard its down,
// and hears it go up; a pad pulled out lets go of the button for those alone.
TEST_F(DesktopInputBadInput, ALayerThatJoinedWhileAPadOrMouseButtonWasHeldHearsNoLoneRelease) {
    CCMouseDispatcher* mouse = CCDirector::sharedDirector()->getMouseDispatcher();
    ASSERT_NE(mouse, nullptr);
    ASSERT_TRUE(gamepads->dispatchConnected(0, true));
    struct Case {
        const char* what;
        // Adds or removes the receiver, presses or releases the button.
        std::function<void(Buttons* receiver, bool join)> join;
        std::function<void(bool down)> press;
        std::function<void()> pullOut;
    };
    const Case cases[] = {
        {"a pad's button",
         [&](Buttons* receiver, bool join) {
             join ? gamepads->addDelegate(receiver) : gamepads->removeDelegate(receiver);
         },
         [&](bool down) { gamepads->dispatchButton(0, down, "a"); },
         [&] {
             gamepads->dispatchConnected(0, false);
             gamepads->dispatchConnected(0, true);
         }},
        {"the mouse's right button",
         [&](Buttons* receiver, bool join) { join ? mouse->addDelegate(receiver) : mouse->removeDelegate(receiver); },
         [&](bool down) { mouse->dispatchButton(down, CCMouseDispatcher::kRightButton, CCPoint(1, 1)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Buttons* menu = new Buttons(log, "menu");
        Buttons* game = new Buttons(log, "game");
        c.join(menu, true);
        c.press(true);
        c.join(menu, false);
        c.join(game, true);
        c.press(false);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"menu down"}));
        // Moved to another parent as the button is held.
        log.clear();
        c.press(true);
        c.join(game, false);
        c.join(game, true);
        c.press(false);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"game down", "game up"}));
        if (c.pullOut) {
            log.clear();
            c.join(menu, true);
            c.join(game, false);
            c.press(true);
            c.join(game, true);
            c.pullOut();
            EXPECT_EQ(log.calls, (std::vector<std::string>{"menu down", "menu up"}));
            c.join(menu, false);
        }
        c.join(game, false);
        menu->release();
        game->release();
    }
}

// An axis value beyond what a pad gives (an input file's line, a game's own events):
// the game hears the end of the axis's range, and a trigger, which rests at 0 and
// reads 0..1, never reads below 0 (a game that scales its brake by it braked backwards).
TEST_F(DesktopInputBadInput, AnAxisValueOutsideItsRangeReadsAsItsEnd) {
    const struct Case {
        const char* axis;
        float value;
        const char* heard;  // "" when the axis reads what it read (0) and nothing is heard
    } cases[] = {
        {"lefttrigger", -0.5f, ""},  {"righttrigger", -1, ""},    {"lefttrigger", 0.5f, "lefttrigger 0.50"},
        {"righttrigger", 3, "righttrigger 1.00"}, {"leftx", -0.5f, "leftx -0.50"}, {"righty", -3, "righty -1.00"},
    };
    Pads* receiver = new Pads();
    std::string heard;
    receiver->onEvent = [&heard](const CCGamepadEvent& event) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.2f", event.name, static_cast<double>(event.value));
        if (event.kind == CCGamepadEvent::Axis) heard = text;
    };
    gamepads->addDelegate(receiver);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.value));
        ASSERT_TRUE(gamepads->dispatchConnected(3, true));
        heard.clear();
        EXPECT_TRUE(gamepads->dispatchAxis(3, c.axis, c.value));
        EXPECT_EQ(heard, c.heard);
        ASSERT_TRUE(gamepads->dispatchConnected(3, false));
    }
    gamepads->removeDelegate(receiver);
    receiver->release();
}

// A pad the platform knows only through the game folder's gamecontrollerdb.txt, and
// plugged in before the game added its mappings (the player's pad, there when the game
// starts): the game hears it come and its buttons as the mapping names them, as it
// would had the pad been plugged in later.
TEST_F(DesktopInputBadInput, APadPluggedInBeforeTheGamesMappingsIsReadThroughThem) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // no layout of its own
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.vendor_id = 0x1d2c;
    desc.product_id = 0x0a17;
    desc.name = "Pad only the game knows";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    m_view->pollEvents();
    ASSERT_FALSE(SDL_IsGameController(device));
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof(guid));
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/late-mapping-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::ofstream(folder + "/gamecontrollerdb.txt")
        << guid << ",Pad only the game knows,a:b2,b:b0,leftx:a0,lefty:a1,platform:Linux,\n";
    Pads* receiver = new Pads();
    receiver->onEvent = [this](const CCGamepadEvent& event) {
        static const char* const kinds[] = {"connected", "disconnected", "down", "up", "axis"};
        log.add(std::string(kinds[event.kind]) + " " + std::to_string(event.id) +
                (event.kind == CCGamepadEvent::Down || event.kind == CCGamepadEvent::Up ? std::string(" ") + event.name
                                                                                        : std::string()));
    };
    gamepads->addDelegate(receiver);
    const std::string root = CCFileUtils::getResourceRoot();
    CCFileUtils::setResourceRoot(folder);
    desktop_input::loadGamepadMappings(*m_view->platformWindow());
    CCFileUtils::setResourceRoot(root);
    m_view->pollEvents();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joystick, 2, 1);
    SDL_JoystickUpdate();
    m_view->pollEvents();
    SDL_JoystickSetVirtualButton(joystick, 2, 0);
    SDL_JoystickUpdate();
    m_view->pollEvents();
    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"connected 0", "down 0 a", "up 0 a", "disconnected 0"}));
    gamepads->removeDelegate(receiver);
    receiver->release();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A receiver that lets go of the key it hears go down (a game's own key repeater or
// macro): the receivers after it are told of neither, rather than of a down that
// never goes up.
TEST_F(DesktopInputBadInput, AKeyLetGoAsItIsHeardGoingDownIsNotLeftHeld) {
    Keys* first = new Keys();
    Keys* second = new Keys();
    first->onKey = [&](const CCKeyboardEvent& event) {
        log.add(std::string("first ") + (event.down ? "down " : "up ") + event.name);
        if (event.down) keyboard->dispatchKey(false, event.name);
    };
    second->onKey = [&](const CCKeyboardEvent& event) {
        log.add(std::string("second ") + (event.down ? "down " : "up ") + event.name);
    };
    keyboard->addDelegate(first);
    keyboard->addDelegate(second);
    keyboard->dispatchKey(true, "a");
    keyboard->dispatchKey(false, "a");  // the window's own release: up already
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first down a", "first up a"}));
    EXPECT_FALSE(keyboard->isKeyDown("a"));
    keyboard->removeDelegate(first);
    keyboard->removeDelegate(second);
    first->release();
    second->release();
}

// A touch receiver that runs what the test gives it when a touch begins, and claims it.
class Toucher : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        ++began;
        if (onBegan) onBegan(touch);
        return true;
    }
    void ccTouchEnded(CCTouch*, CCEvent*) override { ++ended; }
    std::function<void(CCTouch*)> onBegan;
    int began = 0;
    int ended = 0;
};

// A touch receiver that leaves (its layer goes) and then raises a touch of its own
// (a game's pointer emulation), or raises it and then leaves: the raised touch is
// delivered and over before the first one's delivery goes on, and the leaving is
// made once that delivery is over, not under it.
TEST_F(DesktopInputBadInput, ATouchReceiverThatLeavesAndRaisesATouchAsItIsTold) {
    for (const bool leaveFirst : {true, false}) {
        SCOPED_TRACE(leaveFirst ? "leaves, then raises" : "raises, then leaves");
        CCTouchDispatcher* touches = new CCTouchDispatcher();
        touches->init();
        Toucher* first = new Toucher();
        Toucher* second = new Toucher();
        touches->addTargetedDelegate(first, 0, false);
        touches->addTargetedDelegate(second, 1, false);
        // As at the next frame: the dispatcher alone holds the handlers.
        CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
        CCTouch* raised = new CCTouch();
        raised->setTouchInfo(1, 5, 5);
        first->onBegan = [&](CCTouch* touch) {
            if (touch == raised) return;
            if (leaveFirst) touches->removeDelegate(first);
            CCSet* set = new CCSet();
            set->addObject(raised);
            touches->touchesBegan(set, nullptr);
            touches->touchesEnded(set, nullptr);
            set->release();
            if (!leaveFirst) touches->removeDelegate(first);
        };
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(0, 10, 10);
        CCSet* set = new CCSet();
        set->addObject(touch);
        touches->touchesBegan(set, nullptr);
        touches->touchesEnded(set, nullptr);
        // The raised touch reached both; the first touch reached both and ended for
        // the one that stayed.
        EXPECT_EQ(second->began, 2);
        EXPECT_EQ(second->ended, 2);
        set->release();
        touch->release();
        raised->release();
        touches->release();
        first->release();
        second->release();
    }
}

// A window of the player's (not headless: F11 and Alt with Return are its own), on
// the off-screen driver, which needs no display server.
class DesktopInputWindow : public PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        EAGLView::setHeadless(false);
        m_view = EAGLView::viewWithFrame(CCRect(0, 0, 64, 96), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                         false, nullptr, false, 0);
        EAGLView::setHeadless(true);
        ASSERT_NE(m_view, nullptr);
        m_view->retain();
        CCEGLView::sharedOpenGLView()->updateFrameSizeFromSurface();
        keyboard = CCDirector::sharedDirector()->getKeyboardDispatcher();
        ASSERT_NE(keyboard, nullptr);
    }
    void TearDown() override {
        closeHeadlessView(m_view);
        PoolTest::TearDown();
    }
    static void pushKey(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, int repeat) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        event.key.repeat = static_cast<Uint8>(repeat);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    EAGLView* m_view = nullptr;
    CCKeyboardDispatcher* keyboard = nullptr;
    CallLog log;
};

// Return held, then Alt: the held key's repeats come with Alt as well, and are still
// the game's own key, not the window's Alt with Return; its release reaches the game.
TEST_F(DesktopInputWindow, AKeyHeldAsAltGoesDownStillGoesUpForTheGame) {
    ASSERT_NE(m_view->platformWindow(), nullptr);
    ASSERT_FALSE(m_view->platformWindow()->isHeadless());
    Keys* layer = new Keys();
    layer->onKey = [&](const CCKeyboardEvent& event) {
        log.add(std::string(event.down ? "down " : "up ") + event.name + (event.repeat ? " again" : ""));
    };
    keyboard->addDelegate(layer);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 0);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 1);
    pushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0);
    pushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, 0, 0);
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"down return", "down lalt", "down return again", "up return",
                                                   "up lalt"}));
    EXPECT_FALSE(keyboard->isKeyDown("return"));
    keyboard->removeDelegate(layer);
    layer->release();
}

// What passes a door of the window and an input file: the pads' buttons.
class PadButtons : public PlatformEventSink {
public:
    explicit PadButtons(CallLog& log) : m_log(log) {}
    void onTouches(PlatformTouchPhase, int, const int[], const float[], const float[]) override {}
    void onTextInput(const char*) override {}
    void onTextEditing(const char*) override {}
    void onKey(PlatformKey) override {}
    void onKeyboardKey(bool, const char*) override {}
    void onMouseWheel(float, float, float, float) override {}
    void onMouseButton(bool, int, float, float) override {}
    void onMouseMove(float, float) override {}
    void onGamepadConnected(int id, bool connected) override {
        m_log.add("pad " + std::to_string(id) + (connected ? " connected" : " disconnected"));
    }
    void onGamepadButton(int id, bool down, const char* button) override {
        m_log.add("pad " + std::to_string(id) + (down ? " down " : " up ") + button);
    }
    void onGamepadAxis(int, const char*, float) override {}
    void onFocusChanged(bool) override {}
    void onMinimisedChanged(bool) override {}
    void onResized(int, int) override {}
    void onQuitRequested() override {}

private:
    CallLog& m_log;
};

// A pad pulled out with a button held lets go of it: the pad that next takes its id
// (another pad of the window's, or an input file's) has that button up, and its press
// reaches the game.
TEST(DesktopInputSources, APadPulledOutMidPressHoldsNoButtonForTheNextPadOfItsId) {
    for (const TouchSources::Source next : {TouchSources::File, TouchSources::Window}) {
        SCOPED_TRACE(next == TouchSources::File ? "then a file's pad" : "then another pad of the window's");
        CallLog log;
        PadButtons sink(log);
        TouchSources sources;
        sources.window(sink).onGamepadConnected(0, true);
        sources.window(sink).onGamepadButton(0, true, "a");
        sources.window(sink).onGamepadConnected(0, false);
        TouchSources::Door& door = next == TouchSources::File ? sources.file(sink) : sources.window(sink);
        door.onGamepadConnected(0, true);
        door.onGamepadButton(0, true, "a");
        door.onGamepadButton(0, false, "a");
        EXPECT_EQ(log.calls, (std::vector<std::string>{"pad 0 connected", "pad 0 down a", "pad 0 disconnected",
                                                       "pad 0 connected", "pad 0 down a", "pad 0 up a"}));
    }
    // The file's pad pulled out; the window's pad 0 is then pressed.
    CallLog log;
    PadButtons sink(log);
    TouchSources sources;
    sources.file(sink).onGamepadConnected(0, true);
    sources.file(sink).onGamepadButton(0, true, "start");
    sources.file(sink).onGamepadConnected(0, false);
    sources.window(sink).onGamepadConnected(0, true);
    sources.window(sink).onGamepadButton(0, true, "start");
    EXPECT_EQ(log.calls.back(), "pad 0 down start");
}

// More pads than the game has ids for (a party's pads, a hub of them): the pads past
// the last id are left alone with a line that says so, rather than reported under
// ids the game refuses, which a recording wrote as lines no replay takes. A pad
// that goes frees its id for a pad plugged in next.
TEST_F(DesktopInputBadInput, PadsPastTheLastIdAreLeftAloneAndSaidSo) {
    CapturedLog captured;
    CallLog seen;
    PadButtons sink(seen);
    std::vector<SDL_JoystickID> devices;
    for (int i = 0; i <= CCGamepadDispatcher::kMaxPadId + 1; ++i) {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                     SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        devices.push_back(SDL_JoystickGetDeviceInstanceID(device));
    }
    m_view->pollEvents(sink);
    std::vector<std::string> connected;
    for (int id = 0; id <= CCGamepadDispatcher::kMaxPadId; ++id) {
        connected.push_back("pad " + std::to_string(id) + " connected");
    }
    EXPECT_EQ(seen.calls, connected);
    EXPECT_TRUE(captured.has("is not used: the game takes 16 pads at most")) << captured;
    // The last pad goes, then the first; another comes and takes the first's id.
    const auto detach = [](SDL_JoystickID instance) {
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
                return;
            }
        }
    };
    seen.clear();
    detach(devices.back());
    detach(devices.front());
    devices.pop_back();
    devices.erase(devices.begin());
    const int next = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(next, 0) << SDL_GetError();
    devices.push_back(SDL_JoystickGetDeviceInstanceID(next));
    m_view->pollEvents(sink);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"pad 0 disconnected", "pad 0 connected"}));
    for (const SDL_JoystickID instance : devices) detach(instance);
    m_view->pollEvents(sink);
}

// A layer that logs the wheel's turns, "wheel DX DY".
class Wheel : public CCObject, public CCMouseDelegate {
public:
    explicit Wheel(CallLog& log) : m_log(log) {}
    void mouseEvent(const CCMouseEvent& event) override {
        if (event.kind != CCMouseEvent::Wheel) return;
        char text[64];
        std::snprintf(text, sizeof(text), "wheel %g %g", static_cast<double>(event.dx), static_cast<double>(event.dy));
        m_log.add(text);
    }

private:
    CallLog& m_log;
};

// What a wheel or an input method may report that no input file line can hold (a turn
// of thousands of notches or of no number, text that is not UTF-8 or holds control
// characters) reaches the game as a line can hold it, so that a recording of the window
// plays again: the game heard what the recording wrote, and the recording reads back.
TEST_F(DesktopInputBadInput, WheelTurnsAndTextReachTheGameAsARecordingHoldsThem) {
    const struct {
        const char* name;
        float wheel;            // a turn of the wheel towards the screen, or
        const char* text;       // text typed (when the wheel is 0)
        std::string heard;      // what the game hears; empty: nothing
    } cases[] = {
        {"a turn of a fraction", 2.5f, nullptr, "wheel 0 2.5"},
        {"a turn past the most", 5000, nullptr, "wheel 0 1000"},
        {"a huge turn back", -1e30f, nullptr, "wheel 0 -1000"},
        {"a turn of no number", std::nanf(""), nullptr, ""},
        {"an endless turn", INFINITY, nullptr, ""},
        {"a four-byte character", 0, "\xF0\x9F\x98\x80", "typed \xF0\x9F\x98\x80"},
        {"bytes that are no UTF-8", 0, "\xFF\xFE", "typed \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a character cut short", 0, "a\xE2\x82", "typed a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"control characters", 0, "a\tb\x7F", "typed ab"},
        {"only a control character", 0, "\x1B", ""},
    };
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/wheel-text-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    Field field(log);
    Wheel* wheel = new Wheel(log);
    CCDirector::sharedDirector()->getMouseDispatcher()->addDelegate(wheel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        field.attachWithIME();
        log.clear();
        InputRecorder recorder;
        std::string error;
        const std::string path = folder + "/window.input";
        ASSERT_TRUE(recorder.open(path, error)) << error;
        recorder.forwardTo(m_view);
        SDL_Event event{};
        if (c.text == nullptr) {
            event.type = SDL_MOUSEWHEEL;
            event.wheel.preciseY = c.wheel;
            event.wheel.y = 1;
            event.wheel.mouseX = 10;
            event.wheel.mouseY = 20;
        } else {
            event.type = SDL_TEXTINPUT;
            std::snprintf(event.text.text, sizeof(event.text.text), "%s", c.text);
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        m_view->pollEvents(recorder);
        ASSERT_TRUE(recorder.close(error)) << error;
        EXPECT_EQ(log.calls, c.heard.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.heard});

        // The recording reads back, to what the game heard.
        InputScript recorded;
        ASSERT_TRUE(recorded.load(path, error)) << error;
        CallLog replayed;
        for (const InputEvent& line : recorded.events()) {
            if (line.kind == InputEvent::Kind::Mouse) {
                char text[64];
                std::snprintf(text, sizeof(text), "wheel %g %g", static_cast<double>(line.dx),
                              static_cast<double>(line.dy));
                replayed.add(text);
            } else if (line.kind == InputEvent::Kind::Text) {
                replayed.add("typed " + line.text);
            }
        }
        EXPECT_EQ(replayed.calls, log.calls);
        field.detachWithIME();
    }
    CCDirector::sharedDirector()->getMouseDispatcher()->removeDelegate(wheel);
    wheel->release();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Files and text dragged onto the window (a player's screenshots, a folder): the game
// takes none, and the platform library hands each name over for its receiver to free.
// They were never freed: each drop kept its name for the rest of the run.
TEST_F(DesktopInputBadInput, WhatIsDroppedOnTheWindowIsNotKept) {
    const std::string name(4096, 'f');
    // The library keeps its queue's entries for later events: a first round makes them.
    const auto dropRound = [&] {
        for (int i = 0; i < 128; ++i) {
            SDL_Event event{};
            event.type = i % 2 == 0 ? SDL_DROPFILE : SDL_DROPTEXT;
            event.drop.file = SDL_strdup(name.c_str());
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        }
        m_view->pollEvents();
    };
    dropRound();
    const std::size_t before = heapBytesInUse();
    dropRound();
    dropRound();
    const std::size_t after = heapBytesInUse();
    // 256 names of 4 KB: a megabyte when they are kept.
    EXPECT_LT(after, before + 256 * 1024) << "before " << before << ", after " << after;
}

}  // namespace
