// WindowFixture.h: what the window's tests share: a child game on a virtual X
// display (Xvfb), the display's pictures and input, and the lines the game writes.
#ifndef TESTS_ENGINE_PLATFORM_WINDOWFIXTURE_H
#define TESTS_ENGINE_PLATFORM_WINDOWFIXTURE_H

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

namespace window_test {

using Clock = std::chrono::steady_clock;

// Starts a program with its output in a file; extra environment entries replace those of
// the same name, and entries with an empty value are removed.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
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
inline int waitForExit(pid_t pid, double seconds) {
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
inline int keepGoingOnXError(Display*, XErrorEvent*) { return 0; }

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

inline bool isRed(unsigned long rgb) {
    return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 40 && (rgb & 0xFF) < 40;
}
inline bool isBlack(unsigned long rgb) { return rgb == 0; }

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

    std::string log() const { return fileText(dir / "game.log"); }

    // A file's whole text; empty when it cannot be read.
    static std::string fileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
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

}  // namespace window_test

#endif
