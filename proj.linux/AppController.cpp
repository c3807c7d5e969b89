// AppController.cpp: the window, the GL view and its controller, the run loop, focus and
// minimise events.
#include "AppController.h"

#include <cstdio>
#include <memory>

#include "PlatformAudioEngine.h"
#include "RootViewController.h"
#include "common/ChannelAccount.h"
#include "director/CCDirector.h"
#include "platform/CCApplication.h"
#include "platform/CCCommon.h"
#include "platform/CCTime.h"
#include "platform/CrashReporter.h"
#include "platform/EAGLView.h"
#include "platform/InputPlayback.h"
#include "platform/PlatformWindow.h"
#include "platform/linux/MessageBoxSdl.h"
#include "script_support/CCScriptSupport.h"

namespace {

EAGLView* openView(const LaunchOptions& options, bool headless) {
    EAGLView::setHeadless(headless);
    return EAGLView::viewWithFrame(CCRect(0, 0, static_cast<float>(options.width),
                                          static_cast<float>(options.height)),
                                   kEAGLColorFormatRGB565, GL_DEPTH24_STENCIL8_OES, false, nullptr,
                                   false, 0);
}

// Focus lost pauses the director and focus regained resumes it, but only the pause
// that losing the focus made: a game that paused itself (a pause menu) before the
// window lost its focus stays paused when it has it again, one whose script resumed
// it while the window had no focus is left running, and one whose script resumed it
// and paused it again meanwhile keeps the script's pause.
class FocusPause {
public:
    void onLifecycle(EAGLViewLifecycleEvent event);

private:
    bool m_pausedByFocus = false;
    // The director's pause count after focus lost paused it.
    unsigned long m_focusPause = 0;
};

void FocusPause::onLifecycle(EAGLViewLifecycleEvent event) {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    switch (event) {
    case EAGLViewLifecycleEvent::ResignActive:
        if (director != nullptr && !director->isPaused()) {
            director->pause();
            m_pausedByFocus = true;
            m_focusPause = director->getPauseCount();
        }
        break;
    case EAGLViewLifecycleEvent::BecomeActive:
        if (m_pausedByFocus && director != nullptr && director->isPaused() &&
            director->getPauseCount() == m_focusPause) {
            director->resume();
        }
        m_pausedByFocus = false;
        break;
    case EAGLViewLifecycleEvent::EnterBackground:
        CCApplication::sharedApplication()->applicationDidEnterBackground();
        break;
    case EAGLViewLifecycleEvent::EnterForeground:
        CCApplication::sharedApplication()->applicationWillEnterForeground();
        break;
    case EAGLViewLifecycleEvent::QuitRequested:
        break;
    }
}

// After a logout the game must restart: the alert's one button ends the run,
// and the process leaves with status 0 through the normal shut-down (the user
// defaults are written, the engine's threads ended).
void confirmLogout() {
    // In a window the user confirms with the alert's one button; headless, or when
    // the display refuses the alert, the log tells why the game ended.
    if (!platformCanShowBlockingAlert() ||
        !platformShowBlockingAlert(GameAccountDelegate::kLogoutAlertTitle, nullptr, "确认")) {
        CCMessageBox(nullptr, GameAccountDelegate::kLogoutAlertTitle);
    }
    CCLog("quxiao");
    CCApplication::sharedApplication()->quit();
    // The run loop forgets quit() when it has not started yet; an ended
    // director stops it in every case.
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) director->end();
}

}  // namespace

int runApplication(const LaunchOptions& options) {
    EAGLView::setWindowTitle(options.title);
    EAGLView::setFitsDisplay(!options.sizeGiven);
    EAGLView::setFullscreen(options.fullscreen);
    EAGLView::setResizable(options.resizable);
    EAGLView::setWindowIcon(options.icon, options.iconWidth, options.iconHeight);
    bool headless = options.headless;
    std::string why;
    if (!headless && !platformDisplayAvailable(why)) {
        // Without any display named, running headless is what was expected; a named
        // display that does not answer is worth one line.
        if (!why.empty()) std::fprintf(stderr, "engine: %s; running headless\n", why.c_str());
        headless = true;
    }
    EAGLView* view = openView(options, headless);
    if (view == nullptr && !headless) {
        std::fprintf(stderr, "engine: no window could be opened; running headless\n");
        view = openView(options, true);
    }
    if (view == nullptr) {
        std::fprintf(stderr, "engine: OpenGL ES 2.0 is required.\n");
        return 1;
    }
    // The window keeps the view for the whole run.
    view->retain();
    CrashReporter::setWindowSize(static_cast<int>(view->frame().size.width),
                                 static_cast<int>(view->frame().size.height));
    // A headless window is never focused nor minimised: there, the only changes are an
    // input file's focus lines, which pause the game where the recorded window's did.
    auto focusPause = std::make_shared<FocusPause>();
    view->setLifecycleHandler([focusPause](EAGLViewLifecycleEvent event) { focusPause->onLifecycle(event); });
    auto viewController = std::make_unique<RootViewController>();
    viewController->setView(view);

    // The channel's account service reports logins and logouts to the game.
    // Its delegate is in place before the first script runs, which may
    // already open the login view.
    static GameAccountDelegate accountDelegate;
    accountDelegate.setLogoutHandler(confirmLogout);
    ChannelAccountService* account = ChannelAccountService::sharedService();
    account->setDelegate(&accountDelegate);

    // Without a window nobody watches the clock: game time moves one frame interval a
    // frame, so a run with the same input draws the same frames however loaded the
    // machine is. Set before the display link starts, which reads the clock. A replay
    // with the game time of its frames steps it in a window too, by those times.
    const bool timedReplay = options.input != nullptr && options.input->script().hasTimes();
    CCTime::setSteppedClock(EAGLView::isHeadless() || timedReplay);

    CCApplication* app = CCApplication::sharedApplication();
    app->run();
    account->checkUpdate();

    CCRunLoopOptions loop;
    loop.maxFrames = options.frames;
    loop.screenshotPath = options.screenshot;
    loop.input = options.input;
    loop.recorder = options.recorder;
    loop.beforeFrame = options.beforeFrame;
    loop.expectations = options.expectations;
    // Headless game time is stepped, so waiting for the wall clock between frames
    // changes nothing they show. Waits on the world outside (the network, updates)
    // are measured on the monotonic clock, not in frames, and are not shortened.
    loop.paced = !EAGLView::isHeadless() || options.realtime;
    const int status = app->runLoop(loop);

    // End the director cleanly: its next pass releases the scenes, the caches and the view.
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
        director->end();
        director->mainLoop();
    }
    view->removeFromSuperview();
    viewController.reset();
    view->release();
    ChannelAccountService::purgeSharedService();
    // Closing the script engine closes the Lua state, whose collectors release
    // the engine objects and free the values the scripts still hold.
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    // Closes the sound device and its contexts (when a script opened them).
    GameAudio::Platform::SimpleAudioEngine::end();
    CCTime::setSteppedClock(false);
    return status;
}
