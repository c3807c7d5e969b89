// AppController.h: the platform side of the application: the window and GL view, the
// run loop, and the application's focus and minimise events.
#ifndef PROJ_LINUX_APPCONTROLLER_H
#define PROJ_LINUX_APPCONTROLLER_H

#include <string>

struct LaunchOptions {
    int width = 640;
    int height = 1136;
    bool headless = false;
    long frames = 0;
    std::string screenshot;
};

// Opens the view, runs the shared application until it ends and tears everything down.
// Returns the process exit status.
int runApplication(const LaunchOptions& options);

#endif
