// AppDelegate.h: the game's application object: starts the engine and the
// scripts, and stops and resumes them with the application.
#ifndef PROJ_LINUX_APPDELEGATE_H
#define PROJ_LINUX_APPDELEGATE_H

#include "platform/CCApplication.h"

class AppDelegate : public CCApplication {
public:
    AppDelegate();
    // Writes the user defaults out.
    ~AppDelegate() override;

    // Sets up the director and the design resolution, installs the Lua engine
    // with the game's services and runs "script/Main.lua", which builds the
    // first scene. True even when the script fails (it is logged).
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // False until "script/Main.lua" has run to its end: a headless run reports
    // a script that failed in its exit status.
    bool entryScriptCompleted() const { return m_entryScriptCompleted; }

    // Installs a new Lua engine with the game's services (the one installed, if
    // any, is closed first) and runs "script/Main.lua" in it; true when it ran to
    // its end. The game's restart (--watch) calls it again.
    bool startScripts();

private:
    bool m_entryScriptCompleted = false;
};

#endif
