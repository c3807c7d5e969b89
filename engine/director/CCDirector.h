// CCDirector.h: the singleton that runs the game: it owns the scheduler, the action
// manager and the input dispatchers, holds the stack of scenes and the running scene,
// measures the time between frames, draws one frame per main-loop pass and sets the GL
// projection.
#ifndef ENGINE_DIRECTOR_CCDIRECTOR_H
#define ENGINE_DIRECTOR_CCDIRECTOR_H

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "director/TypeInfo.h"
#include "platform/CCTime.h"

class CCLabelAtlas;
class CCScheduler;
class CCActionManager;
class CCNode;
class CCScene;
class CCArray;
class CCEGLView;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCKeyboardDispatcher;
class CCMouseDispatcher;
class CCGamepadDispatcher;
class CCAccelerometer;

enum ccDirectorProjection {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    // The projection delegate's updateProjection sets the matrices.
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

class CCDirectorDelegate {
public:
    virtual void updateProjection() = 0;
    virtual ~CCDirectorDelegate() {}
};

class CCDirector : public CCObject, public TypeInfo {
public:
    // Creates the director (a CCDisplayLinkDirector) on first use.
    static CCDirector* sharedDirector();
    // The director when one exists; never creates it.
    static CCDirector* sharedDirectorIfAny();

    CCDirector();
    ~CCDirector() override;

    // Reads the configuration defaults, creates the scheduler, the action manager (its
    // update scheduled at kCCPrioritySystem, before every other update), the touch and
    // keypad dispatchers and the accelerometer, and pushes the first autorelease pool.
    virtual bool init();

    unsigned int getClassTypeInfo() override;

    // Scenes. A change takes effect at the start of the next frame's drawing.
    CCScene* getRunningScene() { return m_pRunningScene; }
    // Null scenes are ignored (logged).
    void runWithScene(CCScene* pScene);
    void pushScene(CCScene* pScene);
    // On an empty stack it behaves as pushScene.
    void replaceScene(CCScene* pScene);
    // Popping the last scene ends the director at the next main-loop pass; popping an
    // empty stack does nothing.
    void popScene();
    void popToRootScene();
    // Level 0 (or less) ends the director; a level at or above the depth does nothing.
    // Scenes off the stage are cleaned up at once; the running scene exits and is
    // cleaned up at the next frame's switch, like a popped one.
    void popToSceneStackLevel(int level);
    // Ends the director at the start of the next main-loop pass.
    void endToLua();
    void end() { endToLua(); }
    // Whether the director was ended (end, endToLua, the last scene popped): its
    // next main-loop pass purges it instead of drawing.
    bool isEnding() const { return m_bPurgeDirecotorInNextLoop; }
    unsigned int getSceneStackDepth() const;
    // Whether the scene is on the scenes stack (a pop may bring it back),
    // also as the scene a transition on the stack brings in.
    bool isSceneInStack(CCScene* scene) const;
    // The scene on top of the stack (the one the stage goes to); null when empty.
    CCScene* getTopScene() const;
    // Whether the scene is the running scene, or one the running transition
    // brings in (through transitions inside it too), and no node's child: only
    // such a transition plays, switches touch dispatch and hands over.
    bool showsScene(CCScene* scene) const;
    // Whether the scene's exit is the director's own: the switch, or the end.
    bool isSwitchingFrom(CCScene* scene) const { return scene != nullptr && scene == m_pLeavingScene; }
    // Cleans up a scene that left for good: off the stage, off the stack and not
    // cleaned up since it last entered. Anything else is left as it is.
    void retireScene(CCScene* scene);
    // Exits a scene that a transition showed. Its exit handler runs before its
    // children exit: a scene that leaves for good meanwhile is retired once
    // the whole exit is over, so that its cleanup comes after it.
    void exitScene(CCScene* scene);
    // Enters a node on a script's own call (one not running). Refused, with
    // false, for a node whose enter or exit is under way, or an ancestor's
    // (children exit after their parent and would enter a second time; below
    // an exiting node it would run on off the stage), a scene cleaned up since
    // it last entered, and a scene that the director's running scene shows
    // while that scene is itself not running (being exited, restarted or
    // cleaned up: it would never exit the scene again).
    bool enterByScript(CCNode* node);

    // Animation (the display link).
    double getAnimationInterval() const { return m_dAnimationInterval; }
    virtual void setAnimationInterval(double dValue) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One pass of the display link: ends the director, or draws a frame and releases
    // the frame's autoreleased objects.
    virtual void mainLoop() = 0;
    // Interval 0.25 s and no scheduler updates; drawing goes on.
    void pause();
    // Restores the interval from before pause.
    void resume();
    bool isPaused() const { return m_bPaused; }
    // How many times pause() has paused the director: whoever paused it can tell
    // whether the pause now is still its own or came after someone resumed it.
    unsigned long getPauseCount() const { return m_uPauseCount; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    virtual float getDeltaTime() { return m_fDeltaTime; }
    // Told each frame's game time as soon as it is measured, before the frame's
    // updates run (empty: nobody is told). A recording writes it then, so that a
    // run that crashes during the frame still has it.
    void setFrameTimeListener(std::function<void(float)> listener) { m_frameTimeListener = std::move(listener); }

    // One frame: delta time, scheduler, clear, scene switch, visit, present.
    void drawScene();
    // What a frame starts from: colour (the current clear colour), depth and
    // stencil cleared at once. Tests and benches that draw a frame clear it so.
    // The stencil goes with the depth: the surface keeps both in one packed
    // buffer, and clearing the depth alone makes the software rasteriser keep
    // every stencil value pixel by pixel (about a millisecond of its threads a
    // frame at 480x854), where clearing both is one fill. What a frame left in
    // the stencil is of no use to the next (clipping nodes reset their bit
    // before they draw).
    static void clearFrame();

    // Statistics: frames per second, seconds per frame, draw calls.
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool bDisplayStats) { m_bDisplayStats = bDisplayStats; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    float getFrameRate() const { return m_fFrameRate; }
    // The texts the statistics labels show.
    const std::string& getFPSText() const { return m_fpsText; }
    const std::string& getSPFText() const { return m_spfText; }
    const std::string& getDrawCallsText() const { return m_drawsText; }
    // The statistics labels; null until a view is set.
    CCLabelAtlas* getFPSLabel() { return m_pFPSLabel; }
    CCLabelAtlas* getSPFLabel() { return m_pSPFLabel; }
    CCLabelAtlas* getDrawsLabel() { return m_pDrawsLabel; }

    // The view.
    CCEGLView* getOpenGLView() { return m_pobOpenGLView; }
    void setOpenGLView(CCEGLView* pobOpenGLView);
    // The view's design resolution changed: window size, statistics and GL defaults.
    void updateWinSizeFromView();
    void setViewport();

    ccDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(ccDirectorProjection kProjection);
    float getZEye();
    void setGLDefaultValues();
    void setAlphaBlending(bool bOn);
    void setDepthTest(bool bOn);

    // The window size in points (the view's design resolution size).
    const CCSize& getWinSize() { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels();
    // Settable directly for runs without a view.
    void setWinSize(const CCSize& size) { m_obWinSizeInPoints = size; }
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();

    // View coordinates (origin top left) to GL coordinates and back.
    CCPoint convertToGL(const CCPoint& obPoint);
    CCPoint convertToUI(const CCPoint& obPoint);

    float getContentScaleFactor() { return m_fContentScaleFactor; }
    // A factor that is not a finite number above 0 is refused with a log line.
    void setContentScaleFactor(float scaleFactor);

    // Drawn above the running scene.
    CCNode* getNotificationNode() { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);

    CCDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    void setDelegate(CCDirectorDelegate* pDelegate) { m_pProjectionDelegate = pDelegate; }

    void purgeCachedData();
    // Ends and cleans up every scene (running, next and stacked) and everything
    // scheduled, keeping the director, its view and the action manager's update:
    // a game restarted in the same window (--watch) starts on an empty stage.
    void endAllScenes();

    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    virtual void setAccelerometer(CCAccelerometer* pAccelerometer);
    CCKeyboardDispatcher* getKeyboardDispatcher() { return m_pKeyboardDispatcher; }
    CCMouseDispatcher* getMouseDispatcher() { return m_pMouseDispatcher; }
    CCGamepadDispatcher* getGamepadDispatcher() { return m_pGamepadDispatcher; }

    // Whether the key (a name of CCKeyboardDispatcher::keyNames()) is down now; an
    // unknown name is logged with the script's place, and is not down.
    bool isKeyDown(const char* name);
    // The window's pointer, full screen and title; headless, and without a
    // window, they do nothing.
    void setCursorVisible(bool visible);
    void setFullscreen(bool fullscreen);
    void setWindowTitle(const char* title);

protected:
    // Ends the director: scenes out, caches and singletons purged, the view ended, and
    // the director released (destroyed). Touch nothing of it afterwards.
    void purgeDirector();
    void setNextScene();
    // Drops the actions and timers on a scene that left for good: what its
    // handlers started on it after its cleanup would keep it, and all it holds.
    void stopWhatRunsOn(CCScene* scene);
    // The scene the next frame enters, retained; null for none.
    void holdNextScene(CCScene* scene);
    // Takes a scene just taken off the stack (retained by the caller, released
    // here) and cleans it up when it left for good without being on stage.
    void leftStack(CCScene* scene);
    // A scene asked for after the last one was popped: the director goes on.
    void keepRunningForNewScene();
    void showStats();
    void createStatsLabel();
    // The seconds per frame of the statistics: real time since frameStart (on
    // the clock that is never stepped), so that a run without a window, whose game
    // time moves by one frame interval a frame, shows what its frames cost.
    void calculateMPF(const cc_timeval& frameStart);
    // The scenes' part of ending: touch delegates, scenes, the stack, actions.
    void endScenes();
    // Every change to the scene stack goes through these, which keep the
    // counts isSceneInStack reads.
    void stackPush(CCScene* scene);
    void stackReplaceTop(CCScene* scene);
    void stackPopTop();
    void stackClear();
    void countStackEntry(CCScene* scene, bool added);
    void calculateDeltaTime();
    // The keyboard's, mouse's and gamepads' dispatchers: made by init, released by
    // the destructor.
    void createDesktopInput();
    void releaseDesktopInput();

    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer;
    CCKeyboardDispatcher* m_pKeyboardDispatcher = nullptr;
    CCMouseDispatcher* m_pMouseDispatcher = nullptr;
    CCGamepadDispatcher* m_pGamepadDispatcher = nullptr;
    float m_fDeltaTime;
    std::function<void(float)> m_frameTimeListener;
    bool m_bPurgeDirecotorInNextLoop;
    // The end comes from popping the last scene: a scene asked for after it,
    // in the same frame, takes the stage instead (the last change asked wins).
    bool m_bEndingForEmptyStack;
    CCEGLView* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    // The statistics labels, owned.
    CCLabelAtlas* m_pFPSLabel;
    CCLabelAtlas* m_pSPFLabel;
    CCLabelAtlas* m_pDrawsLabel;
    bool m_bPaused;
    unsigned long m_uPauseCount = 0;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    CCScene* m_pRunningScene;  // retained
    // Retained: a pop or a script's release may drop every other owner of the
    // scene before the next frame enters it.
    CCScene* m_pNextScene;
    // The running scene was replaced or popped since it took the stage.
    bool m_bRunningSceneLeftStack;
    // The scene whose exit the switch runs now; cleaned up after it.
    CCScene* m_pLeavingScene;
    // Scenes whose exit (through exitScene) is under way, and those of them to
    // retire once it is over.
    std::vector<CCScene*> m_exitingScenes;
    std::set<CCScene*> m_retireAfterExit;
    CCArray* m_pobScenesStack;
    // How many times each scene is on the stack, and each transition among
    // them: isSceneInStack looks a scene up without walking the whole stack.
    std::unordered_map<CCScene*, unsigned int> m_stackEntries;
    std::unordered_map<CCScene*, unsigned int> m_stackTransitions;
    cc_timeval* m_pLastUpdate;
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    std::string m_fpsText;
    std::string m_spfText;
    std::string m_drawsText;
    // The statistics labels' scale and place: design height / 320.
    float m_fStatsScale;
    CCNode* m_pNotificationNode;
    CCDirectorDelegate* m_pProjectionDelegate;
};

// The director the display link drives.
class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector() : m_bInvalid(false) {}

    void mainLoop() override;
    void setAnimationInterval(double dValue) override;
    void startAnimation() override;
    void stopAnimation() override;
    bool isAnimationStopped() const { return m_bInvalid; }

protected:
    bool m_bInvalid;
};

#endif
