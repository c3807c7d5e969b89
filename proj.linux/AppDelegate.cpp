// AppDelegate.cpp: the game's application object.
#include "AppDelegate.h"

#include <string>

#include "CCLuaEngine.h"
#include "DesignResolution.h"
#include "SimpleAudioEngine.h"
#include "director/CCDirector.h"
#include "input/CCTouchDispatcher.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"
#include "shaders/ccQuadQueue.h"
#include "script/GameScriptRegistry.h"
#include "script_support/CCScriptSupport.h"
#include "support/user_default/CCUserDefault.h"
#include "update/VersionUpdate.h"

AppDelegate::AppDelegate() {}

AppDelegate::~AppDelegate() { CCUserDefault::sharedUserDefault()->flush(); }

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    const CCSize frame = view->getFrameSize();
    director->setOpenGLView(view);
    ccQuadQueueSuitRenderer();
    director->setAnimationInterval(gameAnimationInterval());

    const DesignResolution design = designResolutionForFrame(frame.width, frame.height);
    view->setDesignResolutionSize(design.width, design.height, design.policy);
    m_start.interval = director->getAnimationInterval();
    m_start.projection = director->getProjection();
    m_start.displayStats = director->isDisplayStats();
    m_start.contentScale = director->getContentScaleFactor();
    m_start.design = design;
    m_start.pixelFormat = CCTexture2D::defaultAlphaPixelFormat();
    m_start.menuFontName = CCMenuItemFont::fontName();
    m_start.menuFontSize = CCMenuItemFont::fontSize();

    // An update a killed run left half installed is finished (or dropped)
    // before any script can load from its folder.
    VersionUpdate::recoverInterruptedUpdates();
    startScripts();
    return true;
}

bool AppDelegate::startScripts() {
    // The engine is installed before the script creates its first node.
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    tolua_Game_open(engine->getLuaStack()->getLuaState());

    // A failing script is logged by the engine; the game still runs what it set up.
    // Its messages name it as they name modules, by its path in the game's
    // folder; a script found nowhere is named by the full path it was expected at.
    const char* const entry = "script/Main.lua";
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(entry);
    const bool found = !path.empty() && path[0] == '/';
    if (!found) path = CCFileUtils::getResourceRoot() + entry;
    m_entryScriptCompleted = engine->executeScriptFile(found ? entry : path.c_str()) == 0;
    if (!m_entryScriptCompleted) {
        CCLog("%s did not run to its end; the game runs what it set up", path.c_str());
    }
    return m_entryScriptCompleted;
}

void AppDelegate::restoreStartSettings() {
    CCDirector* director = CCDirector::sharedDirector();
    // Resumed first: resuming gives back the interval the pause kept.
    director->resume();
    director->getScheduler()->setTimeScale(1);
    director->setAnimationInterval(m_start.interval);
    director->setDisplayStats(m_start.displayStats);
    director->setContentScaleFactor(m_start.contentScale);
    director->getTouchDispatcher()->setDispatchEvents(true);
    // The projection is applied again, to the start's size, with the design resolution.
    director->setProjection(m_start.projection);
    CCEGLView::sharedOpenGLView()->setDesignResolutionSize(m_start.design.width, m_start.design.height,
                                                           m_start.design.policy);
    CCTexture2D::setDefaultAlphaPixelFormat(m_start.pixelFormat);
    CCMenuItemFont::setFontName(m_start.menuFontName.c_str());
    CCMenuItemFont::setFontSize(m_start.menuFontSize);
}

void AppDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
    GameAudio::SimpleAudioEngine* audio = GameAudio::SimpleAudioEngine::sharedEngine();
    // Music the game paused itself (a pause menu) is not the background's to resume.
    m_musicPausedInBackground = m_musicPausedInBackground || audio->isBackgroundMusicPlaying();
    audio->pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    CCDirector::sharedDirector()->startAnimation();
    if (m_musicPausedInBackground) GameAudio::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    m_musicPausedInBackground = false;
}
