// AppDelegate.h: the game's application object: starts the engine and the
// scripts, and stops and resumes them with the application.
#ifndef PROJ_LINUX_APPDELEGATE_H
#define PROJ_LINUX_APPDELEGATE_H

#include <string>

#include "DesignResolution.h"
#include "director/CCDirector.h"
#include "platform/CCApplication.h"
#include "textures/CCTexture2D.h"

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

    // Installs the Lua engine (a new one after the game's restart, --watch, closed
    // the last) with the game's services and runs "script/Main.lua" in it; true
    // when it ran to its end.
    bool startScripts();

    // Before a restart's scripts: the director, its scheduler, the touches, the
    // design resolution, the textures' pixel format and the menu's font as they were when the first scripts started (what the last
    // run changed is not the next run's).
    void restoreStartSettings();

private:
    // What the director and the view were given at start.
    struct StartSettings {
        double interval = 0;
        ccDirectorProjection projection = kCCDirectorProjectionDefault;
        bool displayStats = false;
        float contentScale = 1;
        DesignResolution design{};
        CCTexture2DPixelFormat pixelFormat = kCCTexture2DPixelFormat_Default;
        std::string menuFontName;
        unsigned int menuFontSize = 0;
    };

    bool m_entryScriptCompleted = false;
    StartSettings m_start;
    // The background music was playing when the application went to the background,
    // which paused it: coming back resumes it.
    bool m_musicPausedInBackground = false;
};

#endif
