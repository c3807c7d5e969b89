// WindowTest.cpp: the game's window on a real X server (Xvfb, no screen needed): it
// fits the display, is named after the game, and when it is resized or made
// fullscreen the picture stays whole and touches land where they are shown; its keys
// reach the layers, and what it receives can be recorded and played again headless.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/SmallPng.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Starts a program with its output in a file; extra environment entries replace those of
// the same name, and entries with an empty value are removed.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& outputPath, int keepFd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& extra) {
            return extra.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced) env.push_back(entry);
    }
    for (const std::string& extra : extraEnv) {
        if (extra.back() != '=') env.push_back(extra);
    }
    std::vector<char*> args;
    std::vector<std::string> argCopies = argv;
    for (std::string& a : argCopies) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // A test stopped by its time limit must not leave an X server or a game behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Only the descriptor the program is told about stays open.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepFd) close(fd);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Its exit status; 128 + the signal when one ended it. The limit (-1 when it
// passed, and the process was killed) guards a process that never ends.
int waitForExit(pid_t pid, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A request the server refused (a window partly off the screen cannot be read, say)
// must fail the test, not end the process as Xlib's default handler would.
int keepGoingOnXError(Display*, XErrorEvent*) { return 0; }

// An X server without a screen, on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height, const fs::path& logDir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string server = fs::exists("/usr/bin/Xvfb") ? "/usr/bin/Xvfb" : "Xvfb";
        pid_ = spawn({server, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                     {}, (logDir / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        // The server writes its display number once it accepts clients. The
        // limit guards a server that never starts, not its speed.
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return;
        name_ = ":" + number.substr(0, number.find('\n'));
        XSetErrorHandler(keepGoingOnXError);
        display_ = XOpenDisplay(name_.c_str());
    }
    ~VirtualDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitForExit(pid_, 10);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    Display* x() const { return display_; }
    const std::string& name() const { return name_; }

    // The top-level window of that title, once it is on screen; 0 otherwise.
    Window findWindow(const std::string& title, double seconds) const {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
                for (unsigned int i = 0; i < count && found == 0; ++i) {
                    char* name = nullptr;
                    XWindowAttributes attributes{};
                    if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                        if (title == name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                            attributes.map_state == IsViewable) {
                            found = children[i];
                        }
                        XFree(name);
                    }
                }
                if (children != nullptr) XFree(children);
            }
            if (found != 0) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // The window's pixel at (x, y) from its top left, as 0xRRGGBB.
    unsigned long pixel(Window window, int x, int y) const {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0xFFFFFFFF;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // A click of the first button at (x, y) in the window.
    void click(Window window, int x, int y) const { drag(window, {{x, y}, {x, y}}); }

    // The first button pressed at the first point, moved through the ones between and
    // let go at the last, with the pointer following.
    void drag(Window window, const std::vector<std::pair<int, int>>& points) const {
        for (size_t i = 0; i < points.size(); ++i) {
            const bool press = i == 0;
            const bool release = i + 1 == points.size();
            XWarpPointer(display_, None, window, 0, 0, 0, 0, points[i].first, points[i].second);
            XSync(display_, False);
            XEvent event{};
            // The button and motion events share their leading fields.
            XButtonEvent& common = event.xbutton;
            common.type = press ? ButtonPress : release ? ButtonRelease : MotionNotify;
            common.display = display_;
            common.window = window;
            common.root = DefaultRootWindow(display_);
            common.time = CurrentTime;
            common.x = points[i].first;
            common.y = points[i].second;
            common.same_screen = True;
            common.state = press ? 0 : Button1Mask;
            if (common.type == MotionNotify) {
                event.xmotion.same_screen = True;
                XSendEvent(display_, window, True, PointerMotionMask | Button1MotionMask, &event);
            } else {
                common.button = Button1;
                XSendEvent(display_, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
            }
            XSync(display_, False);
        }
    }

    // A press and release of a mouse button (X's 2 is the middle one, 3 the right
    // one, 4 and 5 the wheel turned up and down) at (x, y) in the window.
    void button(Window window, unsigned int number, int x, int y) const {
        XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
        XSync(display_, False);
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            XButtonEvent& b = event.xbutton;
            b.type = type;
            b.display = display_;
            b.window = window;
            b.root = DefaultRootWindow(display_);
            b.time = CurrentTime;
            b.x = x;
            b.y = y;
            b.same_screen = True;
            b.button = number;
            b.state = type == ButtonPress ? 0 : (Button1Mask << (number - 1));
            XSendEvent(display_, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            XSync(display_, False);
        }
    }

    // The pointer moved to (x, y) with no button down.
    void move(Window window, int x, int y) const {
        XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
        XEvent event{};
        event.xmotion.type = MotionNotify;
        event.xmotion.display = display_;
        event.xmotion.window = window;
        event.xmotion.root = DefaultRootWindow(display_);
        event.xmotion.time = CurrentTime;
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.same_screen = True;
        XSendEvent(display_, window, True, PointerMotionMask, &event);
        XSync(display_, False);
    }

    // Gives the window the keyboard. SDL takes a moment to make it its own: keys sent
    // before it logs SDL_WINDOWEVENT_FOCUS_GAINED are lost.
    void focus(Window window) const {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    // A press of the key (an X key symbol), let go unless held; or only its release.
    void key(Window window, KeySym symbol, bool release = true, bool press = true) const {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        for (const int type : {KeyPress, KeyRelease}) {
            if ((type == KeyRelease && !release) || (type == KeyPress && !press)) continue;
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = display_;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(display_);
            // Times of their own: SDL takes a key event of the same key and time as one
            // the input method already handled, and drops it.
            keyTime_ += 50;
            event.xkey.time = keyTime_;
            event.xkey.same_screen = True;
            event.xkey.keycode = code;
            XSendEvent(display_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
            XSync(display_, False);
        }
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    mutable Time keyTime_ = 1000;
    Display* display_ = nullptr;
};

bool isRed(unsigned long rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 40 && (rgb & 0xFF) < 40; }
bool isBlack(unsigned long rgb) { return rgb == 0; }

// A game that covers its design area in red, says its design size, and logs where
// each touch ends in design points (origin bottom left).
const char* const kRedGame = R"(
local director = CCDirector:sharedDirector()
local size = director:getWinSize()
local red = ccColor4B()
red.r, red.g, red.b, red.a = 255, 0, 0, 255
local layer = CCLayerColor:create(red, size.width, size.height)
layer:registerScriptTouchHandler(function(phase, x, y)
  if phase == "ended" then
    io.stdout:write(string.format("touch ended %.2f %.2f\n", x, y))
    io.stdout:flush()
  end
  return true
end)
layer:setTouchEnabled(true)
local scene = CCScene:create()
scene:addChild(layer)
director:runWithScene(scene)
io.stdout:write(string.format("design %.2f %.2f\n", size.width, size.height))
io.stdout:flush()
)";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitForExit(game, 10);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The game's folder: its name is the window's title.
    fs::path makeGame(const std::string& name) {
        const fs::path folder = dir / name;
        fs::create_directories(folder / "script");
        std::ofstream(folder / "script/Main.lua") << kRedGame;
        return folder;
    }

    void startGame(const VirtualDisplay& display, const fs::path& folder, std::vector<std::string> args,
                   const std::vector<std::string>& extraEnv = {}) {
        args.insert(args.begin(), GAME_EXECUTABLE);
        args.push_back("--resources");
        args.push_back(folder.string());
        // LeakSanitizer's tracer now and then crashes at exit while the X11 driver's
        // threads still run (a fault of the tool, seen as exit status 1): the window
        // tests check how the game ends, not its leaks, which other tests cover.
        // SDL logs its events, so a test can wait until the window has the keyboard,
        // and takes a click that comes at once after the window got the keyboard (it
        // would drop it otherwise, as the click that focused the window).
        std::vector<std::string> env = {"SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "DISPLAY=" + display.name(),
                                        "ASAN_OPTIONS=detect_leaks=0", "SDL_EVENT_LOGGING=1",
                                        "SDL_MOUSE_FOCUS_CLICKTHROUGH=1"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        game = spawn(args, env, (dir / "game.log").string());
    }

    std::string log() const {
        std::ifstream in(dir / "game.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The log once it holds the text; empty when it never does.
    std::string waitForLog(const std::string& text, double seconds = 30) const {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            const std::string all = log();
            if (all.find(text) != std::string::npos) return all;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

    // Whether the log comes to hold the text count times (or more).
    bool waitForCount(const std::string& text, size_t count, double seconds = 30) const {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            const std::string all = log();
            size_t found = 0;
            for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++found;
            if (found >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Two numbers logged after the prefix.
    bool loggedPair(const std::string& prefix, float& a, float& b) const {
        const std::string all = waitForLog(prefix);
        const size_t at = all.find(prefix);
        return at != std::string::npos && std::sscanf(all.c_str() + at + prefix.size(), "%f %f", &a, &b) == 2;
    }

    // Waits until every point of the window shows what it should.
    struct Expect {
        int x, y;
        bool red;
    };
    void expectPicture(const VirtualDisplay& display, Window window, const std::vector<Expect>& points) const {
        // Generous: a sanitized game under a loaded machine draws a frame in seconds.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        std::string wrong;
        do {
            wrong.clear();
            for (const Expect& p : points) {
                const unsigned long rgb = display.pixel(window, p.x, p.y);
                if (p.red ? !isRed(rgb) : !isBlack(rgb)) {
                    char line[96];
                    std::snprintf(line, sizeof(line), "(%d, %d) is %06lx, wanted %s\n", p.x, p.y, rgb,
                                  p.red ? "red" : "black");
                    wrong += line;
                }
            }
            if (wrong.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << wrong << log();
    }

    // The design area fitted whole into a w x h window, centred: red inside, black bars
    // outside.
    void expectFitted(const VirtualDisplay& display, Window window, int w, int h, float designW,
                      float designH) const {
        const float scale = std::min(w / designW, h / designH);
        const int left = static_cast<int>((w - designW * scale) / 2);
        const int top = static_cast<int>((h - designH * scale) / 2);
        std::vector<Expect> points = {{w / 2, h / 2, true},    {left + 2, top + 2, true},
                                      {w - left - 3, top + 2, true}, {left + 2, h - top - 3, true},
                                      {w - left - 3, h - top - 3, true}};
        if (left > 4) {
            points.push_back({left - 3, h / 2, false});
            points.push_back({w - left + 2, h / 2, false});
        }
        if (top > 4) {
            points.push_back({w / 2, top - 3, false});
            points.push_back({w / 2, h - top + 2, false});
        }
        expectPicture(display, window, points);
    }

    // Ends the game as a window manager's close would, and checks it ended well.
    void endGame() {
        kill(game, SIGTERM);
        const int status = waitForExit(game, 30);
        game = -1;
        EXPECT_EQ(status, 0) << log();
    }

    // The game of the platform fixtures that logs every handler call as "event ...".
    static fs::path inputGame() {
        const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
        const fs::path root = fixtures != nullptr ? fs::path(fixtures) : fs::path(__FILE__).parent_path() / "../../fixtures";
        return root / "platform/input-game";
    }

    static fs::path desktopGame() { return inputGame().parent_path() / "desktop-game"; }

    // Starts the input game in a 480x720 window with the extra arguments; its window,
    // once the game is ready and the window has the keyboard, else 0.
    Window startInputGame(const VirtualDisplay& display, std::vector<std::string> args) {
        args.insert(args.end(), {"--size", "480x720"});
        startGame(display, inputGame(), args);
        const Window window = display.findWindow("input-game", 30);
        if (window == 0 || waitForLog("event ready").empty()) return 0;
        display.focus(window);
        // "ready" comes from Main.lua, before the scene entered at the first frame:
        // a click before then finds no menu registered for touches. The scheduled
        // clock line is logged from the first frame after that one.
        if (waitForLog("SDL_WINDOWEVENT_FOCUS_GAINED").empty() || waitForLog("clock ").empty()) return 0;
        return window;
    }

    // The lines of the text that start with "event ", without the frame ("@N") when
    // asked.
    static std::vector<std::string> eventsIn(const std::string& text, bool withFrames = true) {
        std::vector<std::string> events;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("event ", 0) != 0) continue;
            if (!withFrames) line = line.substr(0, line.rfind(" @"));
            events.push_back(line);
        }
        return events;
    }

    // The lines of the text that start with the prefix, in order.
    static std::vector<std::string> linesIn(const std::string& text, const std::string& prefix) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    fs::path dir;
    pid_t game = -1;
};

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

// A window's input, recorded, played again headless at the same size: the same handler
// calls at the same frames.
TEST_F(WindowTest, ARecordedRunPlaysAgainHeadlessToTheSameEvents) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "played.input";
    const Window window = startInputGame(display, {"--record", recording.string()});
    ASSERT_NE(window, 0u) << log();

    // Each step waits for the game to show it took it, as a player would.
    display.click(window, 120, 100);
    ASSERT_FALSE(waitForLog("event button releaseUp").empty()) << log();
    display.drag(window, {{240, 220}, {270, 220}, {315, 220}, {315, 220}});
    ASSERT_FALSE(waitForLog("event slider releaseUp").empty()) << log();
    display.click(window, 240, 340);
    ASSERT_FALSE(waitForLog("event field attachWithIME").empty()) << log();
    for (const KeySym symbol : {XK_a, XK_n, XK_space, XK_b}) display.key(window, symbol);
    ASSERT_FALSE(waitForLog("'an b'").empty()) << log();
    display.key(window, XK_BackSpace);
    ASSERT_FALSE(waitForLog("event field deleteBackward 'an '").empty()) << log();
    display.key(window, XK_Return);
    ASSERT_FALSE(waitForLog("event field detachWithIME").empty()) << log();
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    display.key(window, XK_Escape);
    display.key(window, XK_F1);
    ASSERT_FALSE(waitForLog("event key main menuClicked").empty()) << log();
    endGame();

    const std::string played = log();
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    for (const char* line : {" touch down 0 120 100", " touch up 0 315 220", " text a", " text \\s", " key backspace",
                             " key return", " key back", " key menu"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    }
    const std::string ended = "replays all its input";
    const size_t at = lines.rfind("--frames ", lines.find(ended));
    ASSERT_NE(lines.find(ended), std::string::npos) << lines;
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());
    ASSERT_GT(frames, 0) << lines;

    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    // Generous: it guards a run that never ends, not its speed.
    ASSERT_EQ(waitForExit(replay, 300), 0);
    std::ifstream replayIn(replayLog);
    std::stringstream replayed;
    replayed << replayIn.rdbuf();
    EXPECT_EQ(eventsIn(replayed.str()), eventsIn(played)) << "window:\n" << played << "\nreplay:\n" << replayed.str()
                                                          << "\nrecording:\n" << lines;
    EXPECT_GT(eventsIn(played).size(), 12u) << played;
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

// An input file played in a window holds touch 0 down while the mouse clicks: the mouse
// takes touch 1 meanwhile, the recording says so, and it plays again headless to the same
// handler calls.
TEST_F(WindowTest, TheFilesTouchesAndTheMouseShareIdsAndTheirRecordingReplays) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path input = dir / "hold.input";
    std::ofstream(input) << "1 touch down 0 5 5\n1000000 touch up 0 5 5\n";
    const fs::path recording = dir / "played.input";
    const Window window = startInputGame(display, {"--input", input.string(), "--record", recording.string()});
    ASSERT_NE(window, 0u) << log();
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    endGame();

    const std::string played = log();
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_NE(lines.find("1 touch down 0 5 5\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" touch down 1 240 470\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" touch up 1 240 470\n"), std::string::npos) << lines;
    const size_t at = lines.rfind("--frames ");
    ASSERT_NE(at, std::string::npos) << lines;
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());

    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    // Generous: it guards a run that never ends, not its speed.
    ASSERT_EQ(waitForExit(replay, 300), 0) << "recording:\n" << lines;
    std::ifstream replayIn(replayLog);
    std::stringstream replayed;
    replayed << replayIn.rdbuf();
    EXPECT_EQ(eventsIn(replayed.str()), eventsIn(played)) << "window:\n" << played << "\nreplay:\n" << replayed.str();
}

// A game that moves by dt, recorded in a window, whose frames are uneven (the first one
// holds the start-up): the recording's time lines make a headless replay advance the same
// game time each frame, so it calls the same handlers with the same dt and draws the same
// last frame.
TEST_F(WindowTest, ARecordingReplaysHeadlessWithTheWindowsFrameTimes) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "timed.input";
    const fs::path windowShot = dir / "window.png";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "40", "--screenshot", windowShot.string(),
                                     "--record", recording.string()});
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::string played = log();
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_NE(lines.find("\n1 time "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\n40 time "), std::string::npos) << lines;

    const fs::path replayShot = dir / "replay.png";
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                "40", "--input", recording.string(), "--screenshot", replayShot.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0);
    std::ifstream replayIn(replayLog);
    std::stringstream replayed;
    replayed << replayIn.rdbuf();
    // The window's frames were uneven: more than one frame time was logged.
    EXPECT_GT(linesIn(played, "clock ").size(), 1u) << played;
    EXPECT_EQ(linesIn(replayed.str(), "clock "), linesIn(played, "clock "))
        << "window:\n" << played << "\nreplay:\n" << replayed.str();
    EXPECT_EQ(eventsIn(replayed.str()), eventsIn(played));
    std::ifstream a(windowShot, std::ios::binary);
    std::ifstream b(replayShot, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the screenshots differ";
}

// A window resized while it is recorded lays itself out and draws a frame at once,
// between two of the display link's: the recording has the resize at its frame, with
// the game time that frame advanced, and a headless replay resizes its own window
// there, so it calls the same handlers with the same dt and draws the same last frame,
// at the new size.
TEST_F(WindowTest, ARecordedResizeReplaysHeadlessAtItsFrame) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "resized.input";
    const fs::path windowShot = dir / "window.png";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "150", "--screenshot", windowShot.string(),
                                     "--record", recording.string()});
    const Window window = display.findWindow("input-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("event ready").empty()) << log();
    XResizeWindow(display.x(), window, 600, 400);
    XSync(display.x(), False);
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::string played = log();
    ASSERT_NE(played.find("surface size: 600x400"), std::string::npos) << played;
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_NE(lines.find(" resize 600 400 "), std::string::npos) << lines;

    const fs::path replayShot = dir / "replay.png";
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                "150", "--input", recording.string(), "--screenshot", replayShot.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0);
    std::ifstream replayIn(replayLog);
    std::stringstream replayed;
    replayed << replayIn.rdbuf();
    EXPECT_NE(replayed.str().find("surface size: 600x400"), std::string::npos) << replayed.str();
    EXPECT_EQ(linesIn(replayed.str(), "clock "), linesIn(played, "clock "))
        << "window:\n" << played << "\nreplay:\n" << replayed.str() << "\nrecording:\n" << lines;
    EXPECT_EQ(eventsIn(replayed.str()), eventsIn(played));
    std::ifstream a(windowShot, std::ios::binary);
    std::ifstream b(replayShot, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the screenshots differ";
}

// In a window too, a file's time lines give their frames' game time; frames without one
// advance by the real time since the frame before.
TEST_F(WindowTest, TimeLinesGiveTheirFramesGameTimeInAWindow) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path input = dir / "timed.input";
    std::ofstream(input) << "1 time 0.5\n2 time 0.25\n4 time 0.123456\n";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "5", "--input", input.string()});
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::vector<std::string> clock = linesIn(log(), "clock ");
    ASSERT_GE(clock.size(), 2u) << log();
    // The game logs the time of frames from the second on, at the frames drawn before it.
    EXPECT_EQ(clock.front(), "clock 0.250000 @1") << log();
    EXPECT_NE(std::find(clock.begin(), clock.end(), "clock 0.123456 @3"), clock.end()) << log();
}

// A click made while the game is still starting, before its first frame is drawn,
// reaches the first scene at the first frame, and the recording has it there.
TEST_F(WindowTest, AClickBeforeTheFirstFrameReachesTheFirstSceneAndTheRecording) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "early.input";
    startGame(display, inputGame(), {"--size", "480x720", "--record", recording.string()},
              {"INPUT_GAME_SLOW_START=3"});
    const Window window = display.findWindow("input-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("starting").empty()) << log();
    display.focus(window);
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    endGame();
    const std::vector<std::string> events = eventsIn(log());
    ASSERT_EQ(events.size(), 2u) << log();
    EXPECT_EQ(events[1], "event menu Play @1") << log();
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\n1 touch down 0 240 470\n1 touch up 0 240 470\n"), std::string::npos) << text.str();
}

}  // namespace
