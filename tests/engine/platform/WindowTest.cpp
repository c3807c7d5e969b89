// WindowTest.cpp: the game's window on a real X server (Xvfb, no screen needed): it
// fits the display, is named after the game, and when it is resized or made
// fullscreen the picture stays whole and touches land where they are shown; its keys,
// wheel, buttons and text reach the layers and the text fields.
#include "WindowFixture.h"

namespace window_test {

TEST_F(WindowTest, TheWindowFitsTheDisplayAndResizingKeepsThePictureWholeAndTouchesInPlace) {
    VirtualDisplay display(800, 600, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    startGame(display, makeGame("red-game"), {});
    const Window window = display.findWindow("red-game", 30);
    ASSERT_NE(window, 0u) << "no window titled after the game\n" << log();

    // The default 640x1136 shape, scaled down to the display's 600 pixels of height
    // with room left for a title bar.
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display.x(), window, &attributes), 0);
    EXPECT_LE(attributes.y + attributes.height, 600);
    EXPECT_GE(attributes.y, 0);
    EXPECT_GT(attributes.height, 400);
    EXPECT_NEAR(static_cast<double>(attributes.width) / attributes.height, 640.0 / 1136.0, 0.01);

    float designW = 0;
    float designH = 0;
    ASSERT_TRUE(loggedPair("design ", designW, designH)) << log();
    EXPECT_FLOAT_EQ(designW, 480);

    // Landscape: the design area is fitted whole, with bars left and right.
    const int w = 600;
    const int h = 400;
    XResizeWindow(display.x(), window, w, h);
    XSync(display.x(), False);
    ASSERT_FALSE(waitForLog("surface size: 600x400").empty()) << log();
    const float scale = std::min(w / designW, h / designH);
    const float left = (w - designW * scale) / 2;
    const float bottom = (h - designH * scale) / 2;  // from the bottom, as in GL
    ASSERT_GT(left, 10);
    expectFitted(display, window, w, h, designW, designH);

    // A click lands on the design point drawn under it.
    const float wantX = designW * 0.25f;
    const float wantY = designH * 0.75f;
    const int clickX = static_cast<int>(std::lround(left + wantX * scale));
    const int clickY = static_cast<int>(std::lround(h - (bottom + wantY * scale)));
    display.click(window, clickX, clickY);
    float gotX = 0;
    float gotY = 0;
    ASSERT_TRUE(loggedPair("touch ended ", gotX, gotY)) << log();
    // One window pixel is about two design points here.
    EXPECT_NEAR(gotX, wantX, 1.5f / scale) << log();
    EXPECT_NEAR(gotY, wantY, 1.5f / scale) << log();

    endGame();
}

TEST_F(WindowTest, FullscreenCoversTheDisplayWithThePictureWhole) {
    VirtualDisplay display(640, 480, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    startGame(display, makeGame("full-game"), {"--fullscreen", "--size", "320x568"});
    const Window window = display.findWindow("full-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("surface size: 640x480").empty()) << log();
    float designW = 0;
    float designH = 0;
    ASSERT_TRUE(loggedPair("design ", designW, designH)) << log();

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display.x(), window, &attributes), 0);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    expectFitted(display, window, 640, 480, designW, designH);
    endGame();
}

// game.json's title, icon and window: full screen by default, a fixed-size window with
// --window; the icon reaches the window manager with its alpha as it was drawn.
TEST_F(WindowTest, GameJsonGivesTheWindowItsTitleIconAndPlacement) {
    VirtualDisplay display(640, 480, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path folder = makeGame("red-game");
    writeTwoPixelPng(folder / "icon.png");
    std::ofstream(folder / "game.json") << R"({ "title": "The Red Game", "icon": "icon.png",
        "window": { "width": 200, "height": 300, "fullscreen": true, "resizable": false } })";

    startGame(display, folder, {});
    Window window = display.findWindow("The Red Game", 30);
    ASSERT_NE(window, 0u) << "no window titled after game.json\n" << log();
    EXPECT_FALSE(waitForLog("surface size: 640x480").empty()) << log();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display.x(), window, XInternAtom(display.x(), "_NET_WM_ICON", False), 0, 16, False,
                                 XA_CARDINAL, &type, &format, &count, &left, &data),
              Success);
    // Width, height, then ARGB pixels; format-32 properties come as longs.
    std::vector<unsigned long> icon;
    for (unsigned long i = 0; i < count; ++i) icon.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
    if (data != nullptr) XFree(data);
    EXPECT_EQ(icon, (std::vector<unsigned long>{2, 1, 0xFFFF0000ul, 0x80FFFFFFul}));
    endGame();

    startGame(display, folder, {"--window"});
    window = display.findWindow("The Red Game", 30);
    ASSERT_NE(window, 0u) << log();
    EXPECT_FALSE(waitForLog("surface size: 200x300").empty()) << log();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display.x(), window, &hints, &supplied), 0);
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "the player may resize the window";
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);
    endGame();
}

// The keypad's keys from the keyboard: once a press, to the dialog first (it joined
// before the layer holding it) and then to the main layer; the dialog closes on back.
TEST_F(WindowTest, KeysReachTheLayersInTheirOrderOnceAPress) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    for (const KeySym symbol : {XK_Escape, XK_F1, XK_Menu}) {
        ASSERT_NE(XKeysymToKeycode(display.x(), symbol), 0) << "the virtual keyboard has no " << XKeysymToString(symbol);
    }
    const Window window = startInputGame(display, {});
    ASSERT_NE(window, 0u) << log();
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();

    display.key(window, XK_Escape);
    ASSERT_TRUE(waitForCount("event key main backClicked", 1)) << log();
    display.key(window, XK_F1, false);
    display.key(window, XK_F1);  // held down: a repeat
    display.key(window, XK_Menu);
    ASSERT_TRUE(waitForCount("event key main menuClicked", 2)) << log();
    display.key(window, XK_Escape);
    ASSERT_TRUE(waitForCount("event key main backClicked", 2)) << log();
    display.key(window, XK_a);  // no field has the keyboard: nothing
    // Input is handled in order: once the tap is seen, so are the keys before it.
    display.click(window, 240, 470);
    ASSERT_TRUE(waitForCount("event menu Play", 2)) << log();
    EXPECT_EQ(eventsIn(log(), false),
              (std::vector<std::string>{"event ready", "event menu Play", "event key dialog backClicked",
                                        "event key main backClicked",
                                        "event key main menuClicked", "event key main menuClicked",
                                        "event key main backClicked", "event menu Play"}))
        << log();
    endGame();
}

// F11 and Alt with Return toggle full screen, and reach the game only as the Alt
// key; a script names the window.
TEST_F(WindowTest, TheWindowsOwnKeysToggleFullScreenAndScriptsNameTheWindow) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    for (const KeySym symbol : {XK_Alt_L, XK_F11, XK_Return}) {
        ASSERT_NE(XKeysymToKeycode(display.x(), symbol), 0) << "the virtual keyboard has no " << XKeysymToString(symbol);
    }
    startGame(display, desktopGame(), {"--size", "480x720"});
    const Window window = display.findWindow("desktop-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("event ready").empty()) << log();
    display.focus(window);
    ASSERT_FALSE(waitForLog("SDL_WINDOWEVENT_FOCUS_GAINED").empty()) << log();

    display.key(window, XK_F11);
    ASSERT_FALSE(waitForLog("the window is now full screen").empty()) << log();
    ASSERT_FALSE(waitForLog("surface size: 800x800").empty()) << log();
    display.key(window, XK_Alt_L, false);
    display.key(window, XK_Return);
    display.key(window, XK_Alt_L, true, false);
    ASSERT_FALSE(waitForLog("the window is now a window").empty()) << log();
    display.key(window, XK_t);
    ASSERT_FALSE(waitForLog("event key up t").empty()) << log();
    char* title = nullptr;
    ASSERT_NE(XFetchName(display.x(), window, &title), 0);
    EXPECT_STREQ(title, "renamed");
    XFree(title);
    endGame();
    std::vector<std::string> keys;
    for (const std::string& line : eventsIn(log(), false)) {
        if (line.rfind("event key", 0) == 0) keys.push_back(line);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"event key down lalt false alt isdown", "event key up lalt false - isup",
                                              "event key down t false - isdown", "event key up t false - isup"}))
        << log();
}

// Keys, the wheel over a list, the middle and right buttons and the pointer's moves,
// from a real X server: each reaches the script with the arguments the script API
// lists, and a recording of it all plays again headless to the same handler calls.
TEST_F(WindowTest, KeysWheelButtonsAndMovesReachTheScriptAndPlayAgain) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    for (const KeySym symbol : {XK_Shift_L, XK_Left}) {
        ASSERT_NE(XKeysymToKeycode(display.x(), symbol), 0) << "the virtual keyboard has no " << XKeysymToString(symbol);
    }
    const fs::path recording = dir / "desktop.input";
    startGame(display, desktopGame(), {"--record", recording.string(), "--size", "480x720"});
    const Window window = display.findWindow("desktop-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("event ready").empty()) << log();
    display.focus(window);
    ASSERT_FALSE(waitForLog("SDL_WINDOWEVENT_FOCUS_GAINED").empty()) << log();

    display.key(window, XK_Shift_L, false);
    display.key(window, XK_a);
    display.key(window, XK_Shift_L, true, false);  // let go
    display.key(window, XK_Left, false);
    display.key(window, XK_Left);  // pressed again while held: a repeat
    ASSERT_FALSE(waitForLog("event key up left false - isup").empty()) << log();

    display.move(window, 200, 300);
    ASSERT_FALSE(waitForLog("event mouse move 200 420").empty()) << log();
    display.button(window, 5, 120, 470);  // over the list, turned towards the player
    ASSERT_FALSE(waitForLog("event mouse wheel 0 -1 120 250 top 290").empty()) << log();
    display.button(window, 3, 300, 100);
    display.button(window, 2, 310, 110);
    ASSERT_FALSE(waitForLog("event mouse up 2 310 610").empty()) << log();

    endGame();

    const std::string played = log();
    std::vector<std::string> wanted = {
        "event key down lshift false shift isdown", "event key down a false shift isdown",
        "event key up a false shift isup",          "event key up lshift false - isup",
        "event key down left false - isdown",      "event key down left true - isdown",
        "event key up left false - isup",           "event mouse wheel 0 -1 120 250 top 290",
        "event mouse down 3 300 620",               "event mouse up 3 300 620",
        "event mouse down 2 310 610",               "event mouse up 2 310 610"};
    std::vector<std::string> got;
    for (const std::string& line : eventsIn(played, false)) {
        if (line.rfind("event key", 0) == 0 || line.rfind("event mouse wheel", 0) == 0 ||
            line.rfind("event mouse down", 0) == 0 || line.rfind("event mouse up", 0) == 0) {
            got.push_back(line);
        }
    }
    EXPECT_EQ(got, wanted) << played;

    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    for (const char* line : {" key down lshift", " key down left", " key up left", " mouse move 200 300",
                             " mouse wheel 0 -1 120 470", " mouse down 3 300 100", " mouse up 2 310 110"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    }

    const std::string ended = "replays all its input";
    ASSERT_NE(lines.find(ended), std::string::npos) << lines;
    const size_t at = lines.rfind("--frames ", lines.find(ended));
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, desktopGame().string(), "--headless", "--size", "480x720",
                                "--frames", std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0);
    std::ifstream replayIn(replayLog);
    std::stringstream replayed;
    replayed << replayIn.rdbuf();
    EXPECT_EQ(eventsIn(replayed.str()), eventsIn(played)) << "window:\n" << played << "\nreplay:\n"
                                                          << replayed.str() << "\nrecording:\n" << lines;
}

// While a text field has the keyboard, keys go to it and reach no layer, not even the
// release of the Return that closed it; before and after, they reach the layers
// (played from a file, as a window's keys are).
TEST_F(WindowTest, ATextFieldThatHasTheKeyboardTakesTheKeys) {
    const fs::path input = dir / "typing.input";
    std::ofstream(input) << "2 key down a\n2 key up a\n"
                            "3 touch down 0 360 120\n4 touch up 0 360 120\n"  // the field
                            "6 key down b\n6 text b\n6 key up b\n"
                            "7 key down return\n7 key return\n7 key up return\n"
                            "9 key down c\n9 key up c\n";
    const std::string runLog = (dir / "typing.log").string();
    const pid_t run = spawn({GAME_EXECUTABLE, desktopGame().string(), "--headless", "--size", "480x720", "--frames",
                             "12", "--input", input.string()},
                            {"ASAN_OPTIONS=detect_leaks=0"}, runLog);
    ASSERT_EQ(waitForExit(run, 300), 0);
    std::ifstream in(runLog);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(eventsIn(text.str(), false),
              (std::vector<std::string>{"event ready", "event key down a false - isdown", "event key up a false - isup",
                                        "event field pushDown ''", "event field attachReady ''",
                                        "event field attachWithIME ''", "event field releaseUp ''",
                                        "event field insertText 'b'", "event field detachWithIME 'b'",
                                        "event key down c false - isdown", "event key up c false - isup"}))
        << text.str();
}

}  // namespace window_test
