// AppController.h: the platform side of the application: the window and GL view, the
// run loop, and the application's focus and minimise events.
#ifndef PROJ_LINUX_APPCONTROLLER_H
#define PROJ_LINUX_APPCONTROLLER_H

#include <functional>
#include <string>
#include <vector>

class InputExpectations;
class InputPlayback;
class InputRecorder;

struct LaunchOptions {
    // Without sizeGiven, the window has this shape, scaled down to fit the display.
    int width = 640;
    int height = 1136;
    bool sizeGiven = false;
    bool fullscreen = false;
    bool headless = false;
    long frames = 0;
    // Headless, frames are drawn as fast as they can be; realtime paces them at the
    // frame interval, as a window does.
    bool realtime = false;
    std::string screenshot;
    // Input to play, and where to write the input received (not owned; null for none).
    InputPlayback* input = nullptr;
    InputRecorder* recorder = nullptr;
    // Called between frames, before a frame's input (--watch restarts the game there).
    std::function<void()> beforeFrame;
    InputExpectations* expectations = nullptr;
    // The window's title: the game's name.
    std::string title = "game";
    // Whether the player may resize the window, and its icon (RGBA, straight alpha;
    // empty for none).
    bool resizable = true;
    std::vector<unsigned char> icon;
    int iconWidth = 0;
    int iconHeight = 0;
};

// Opens the view, runs the shared application until it ends and tears everything down.
// Returns the process exit status.
int runApplication(const LaunchOptions& options);

#endif
