// AppDelegate.h: the game's application object.
#ifndef PROJ_LINUX_APPDELEGATE_H
#define PROJ_LINUX_APPDELEGATE_H

#include "platform/CCApplication.h"

class AppDelegate : public CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    // Sets up the director on the GL view and runs the first scene.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

#endif
