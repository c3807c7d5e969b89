// CCDirector.cpp: the director singleton and its frame loop.
#include "director/CCDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/ccMacros.h"
#include "director/ScriptErrorOverlay.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCTouchDispatcher.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCRenderTexture.h"
#include "nodes/CCNode.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCApplication.h"
#include "platform/CCConfiguration.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/CCGL.h"
#include "scheduler/CCScheduler.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCNotificationCenter.h"
#include "support/TraceProfile.h"
#include "support/image_support/ccFPSImages.h"
#include "support/user_default/CCUserDefault.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

CCDirector* s_SharedDirector = nullptr;

// Frames per second the director starts with when the configuration has no usable value.
const double kDefaultFramesPerSecond = 60.0;

// The pause rate: four frames a second keep the screen alive at little cost.
const double kPausedAnimationInterval = 1.0 / 4.0;

// Scenes that cleanup handlers may push while a pop to a level runs, beyond
// the ones it pops; then it stops.
const unsigned int kMaxScenesPushedWhilePopping = 256;

// Scenes that may leave the stage in one switch, one after another, when
// handlers keep asking for other scenes.
const unsigned int kMaxSceneSwitchRounds = 64;

// A scene that is a node's child has its place in that node's tree: on the
// stack as well, it would enter twice and be cleaned up with its parent.
bool isChildScene(CCScene* scene, const char* operation) {
    if (scene->getParent() == nullptr) return false;
    CCLogCall("%s: the scene is a child of another node; remove it from its parent first", operation);
    return true;
}

CCTransitionScene* asTransition(CCScene* scene) {
    return scene != nullptr && scene->isTransitionScene() ? dynamic_cast<CCTransitionScene*>(scene) : nullptr;
}

// Whether the scene is the holder, or a scene the holder (a transition) brings
// in, through transitions inside it too.
bool bringsIn(CCScene* holder, CCScene* scene) {
    for (; holder != nullptr; holder = asTransition(holder) != nullptr ? asTransition(holder)->getInScene() : nullptr) {
        if (holder == scene) return true;
    }
    return false;
}

bool contains(const std::vector<CCScene*>& scenes, CCScene* scene) {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

}  // namespace

CCDirector* CCDirector::sharedDirector() {
    if (s_SharedDirector == nullptr) {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

CCDirector* CCDirector::sharedDirectorIfAny() { return s_SharedDirector; }

CCDirector::CCDirector()
    : m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_pTouchDispatcher(nullptr),
      m_pKeypadDispatcher(nullptr),
      m_pAccelerometer(nullptr),
      m_fDeltaTime(0.0f),
      m_bPurgeDirecotorInNextLoop(false),
      m_bEndingForEmptyStack(false),
      m_pobOpenGLView(nullptr),
      m_dAnimationInterval(1.0 / kDefaultFramesPerSecond),
      m_dOldAnimationInterval(1.0 / kDefaultFramesPerSecond),
      m_bDisplayStats(false),
      m_fAccumDt(0.0f),
      m_fFrameRate(0.0f),
      m_pFPSLabel(nullptr),
      m_pSPFLabel(nullptr),
      m_pDrawsLabel(nullptr),
      m_bPaused(false),
      m_uTotalFrames(0),
      m_uFrames(0),
      m_fSecondsPerFrame(0.0f),
      m_pRunningScene(nullptr),
      m_pNextScene(nullptr),
      m_bRunningSceneLeftStack(false),
      m_pLeavingScene(nullptr),
      m_pobScenesStack(nullptr),
      m_pLastUpdate(nullptr),
      m_eProjection(kCCDirectorProjectionDefault),
      m_obWinSizeInPoints(0, 0),
      m_fContentScaleFactor(1.0f),
      m_fStatsScale(1.0f),
      m_pNotificationNode(nullptr),
      m_pProjectionDelegate(nullptr) {}

bool CCDirector::init() {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();

    double fps = conf->getNumber("engine.fps", kDefaultFramesPerSecond);
    if (!(fps > 0) || !CCDirectorCaller::isAnimationInterval(1.0 / fps)) {
        CCLog("engine.fps %g is not a frame rate of at least %g a second; using %g", fps,
              1.0 / CCDirectorCaller::kMaxAnimationInterval, kDefaultFramesPerSecond);
        fps = kDefaultFramesPerSecond;
    }
    m_dAnimationInterval = m_dOldAnimationInterval = 1.0 / fps;
    m_bDisplayStats = conf->getBool("engine.display_fps", false);

    const std::string projection = conf->getCString("engine.gl.projection", "3d");
    if (projection == "3d") {
        m_eProjection = kCCDirectorProjection3D;
    } else if (projection == "2d") {
        m_eProjection = kCCDirectorProjection2D;
    } else if (projection == "custom") {
        m_eProjection = kCCDirectorProjectionCustom;
    }

    const std::string pixelFormat = conf->getCString("engine.texture.pixel_format_for_png", "rgba8888");
    if (pixelFormat == "rgba8888") {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    }
    CCTexture2D::PVRImagesHavePremultipliedAlpha(
        conf->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_bRunningSceneLeftStack = false;
    m_pNotificationNode = nullptr;
    m_pobScenesStack = new CCArray(1);
    m_pProjectionDelegate = nullptr;
    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = nullptr;
    m_pSPFLabel = nullptr;
    m_pDrawsLabel = nullptr;
    m_uTotalFrames = m_uFrames = 0;
    m_pLastUpdate = new cc_timeval();
    m_pLastUpdate->tv_sec = 0;
    m_pLastUpdate->tv_usec = 0;
    m_bPurgeDirecotorInNextLoop = false;
    m_bEndingForEmptyStack = false;
    m_obWinSizeInPoints = CCSize(0, 0);
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;
    m_fDeltaTime = 0.0f;
    m_bPaused = false;
    m_fSecondsPerFrame = 0.0f;

    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    createDesktopInput();
    m_pAccelerometer = new CCAccelerometer();

    CCPoolManager::sharedPoolManager()->push();
    return true;
}

CCDirector::~CCDirector() {
    CC_SAFE_RELEASE(m_pFPSLabel);
    CC_SAFE_RELEASE(m_pSPFLabel);
    CC_SAFE_RELEASE(m_pDrawsLabel);
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNextScene);
    CC_SAFE_RELEASE(m_pNotificationNode);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    releaseDesktopInput();
    CC_SAFE_DELETE(m_pAccelerometer);

    // The pool pushed by init, then every pool left.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    CC_SAFE_DELETE(m_pLastUpdate);
    if (s_SharedDirector == this) s_SharedDirector = nullptr;
}

unsigned int CCDirector::getClassTypeInfo() {
    static const unsigned int id = getHashCodeByString("N6engine10CCDirectorE");
    return id;
}

// Scenes

void CCDirector::runWithScene(CCScene* pScene) {
    if (pScene == nullptr) {
        CCLogCall("runWithScene: the scene is null");
        return;
    }
    if (isChildScene(pScene, "runWithScene")) return;
    keepRunningForNewScene();
    stackPush(pScene);
    holdNextScene(pScene);
    startAnimation();
}

void CCDirector::pushScene(CCScene* pScene) {
    if (pScene == nullptr) {
        CCLogCall("pushScene: the scene is null");
        return;
    }
    if (isChildScene(pScene, "pushScene")) return;
    keepRunningForNewScene();
    stackPush(pScene);
    holdNextScene(pScene);
}

void CCDirector::keepRunningForNewScene() {
    if (!m_bEndingForEmptyStack) return;
    m_bEndingForEmptyStack = false;
    m_bPurgeDirecotorInNextLoop = false;
}

void CCDirector::replaceScene(CCScene* pScene) {
    if (pScene == nullptr) {
        CCLogCall("replaceScene: the scene is null");
        return;
    }
    if (isChildScene(pScene, "replaceScene")) return;
    const unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        // Nothing to replace: the scene simply goes on the stack.
        pushScene(pScene);
        return;
    }
    CCScene* replaced = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    replaced->retain();
    stackReplaceTop(pScene);
    holdNextScene(pScene);
    if (replaced == pScene && replaced == m_pRunningScene) m_bRunningSceneLeftStack = true;
    leftStack(replaced);
}

void CCDirector::popScene() {
    if (m_pobScenesStack->count() == 0) return;
    CCScene* popped = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    popped->retain();
    stackPopTop();
    if (m_pobScenesStack->count() == 0) {
        // Nothing takes the stage: the running scene leaves when the director
        // ends, unless a scene is asked for before then.
        holdNextScene(nullptr);
        const bool endAsked = m_bPurgeDirecotorInNextLoop && !m_bEndingForEmptyStack;
        endToLua();
        m_bEndingForEmptyStack = !endAsked;
    } else {
        holdNextScene(static_cast<CCScene*>(m_pobScenesStack->lastObject()));
    }
    leftStack(popped);
}

void CCDirector::leftStack(CCScene* scene) {
    // The running scene leaves at the next switch: exit first, then cleanup,
    // and a scene replaced by itself starts afresh. One that leaves without
    // being on the stage (covered by another, or pushed and dropped before it
    // entered) is cleaned up now: it would otherwise keep its paused actions
    // and timers, and all they hold, for the rest of the run.
    // A pop that shows the same scene again (it was pushed twice) keeps it.
    if (scene == m_pRunningScene && !isSceneInStack(scene)) m_bRunningSceneLeftStack = true;
    retireScene(scene);
    scene->release();
}

void CCDirector::retireScene(CCScene* scene) {
    // On the stage (the running scene, or one a transition shows) it leaves
    // with its exit first; on the stack it may come back; cleaned up already,
    // it has done nothing since.
    // A transition still on the stage (popped, but not yet switched away from)
    // may yet bring its scene in: it retires it as it leaves. A scene whose
    // enter is under way (a child's enter handler took it off the stack) is
    // entered first: it leaves like a running scene, exit before cleanup.
    // One whose exit is under way is retired once the exit is over.
    if (scene != nullptr && contains(m_exitingScenes, scene)) {
        m_retireAfterExit.insert(scene);
        return;
    }
    if (scene == nullptr || scene == m_pLeavingScene || scene->isRunning() || scene->isEntering() ||
        isSceneInStack(scene)) {
        return;
    }
    if (m_pRunningScene != nullptr && m_pRunningScene->isRunning() && bringsIn(m_pRunningScene, scene)) return;
    if (!scene->isCleanedUp()) {
        scene->cleanup();
    } else {
        // Cleaned up before and not entered since (restarted, then covered by
        // what its cleanup handler asked for): what handlers ran on it since
        // would keep it, and all it holds, for the rest of the run.
        stopWhatRunsOn(scene);
    }
    // A transition cleaned up before (replaced by itself, then dropped) takes
    // the scenes it kept for its next time on the stage with it.
    if (CCTransitionScene* transition = asTransition(scene)) transition->retireScenes();
}

void CCDirector::exitScene(CCScene* scene) {
    if (scene == nullptr) return;
    // Held: a handler may drop its last owner.
    scene->retain();
    m_exitingScenes.push_back(scene);
    scene->onExit();
    m_exitingScenes.pop_back();
    if (!contains(m_exitingScenes, scene) && m_retireAfterExit.erase(scene) > 0) retireScene(scene);
    scene->release();
}

namespace {

// Children enter before their parent and exit after it: a node with a running
// node below it is in the middle of its enter or its exit, however deep the
// handler that asks sits.
bool hasRunningDescendant(CCNode* node) {
    CCArray* children = node->getChildren();
    if (children == nullptr) return false;
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->isRunning() || hasRunningDescendant(child)) return true;
    }
    return false;
}

}  // namespace

bool CCDirector::enterByScript(CCNode* node) {
    if (node == nullptr || node->isRunning()) return true;
    if (node->getStage().isMidTurn() || hasRunningDescendant(node)) return false;
    // Below a node whose exit is under way it would run on once that node
    // left; below one whose enter is under way, that enter enters it (or
    // passed it by: the script exited it).
    for (CCNode* above = node->getParent(); above != nullptr; above = above->getParent()) {
        if (above->getStage().settlesChildren()) return false;
    }
    if (CCScene* scene = dynamic_cast<CCScene*>(node)) {
        if (scene->isCleanedUp() || scene == m_pLeavingScene || contains(m_exitingScenes, scene)) {
            return false;
        }
        // The scenes the running transition shows, through transitions inside it.
        if (m_pRunningScene != nullptr && !m_pRunningScene->isRunning()) {
            for (CCScene* shown = m_pRunningScene; shown != nullptr;) {
                CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(shown);
                if (t == nullptr) break;
                if (t->getInScene() == scene || t->getOutScene() == scene) return false;
                shown = t->getInScene();
            }
        }
    }
    node->onEnter();
    return true;
}

void CCDirector::stopWhatRunsOn(CCScene* scene) {
    m_pActionManager->removeAllActionsFromTarget(scene);
    m_pScheduler->unscheduleAllForTarget(scene);
}

void CCDirector::popToRootScene() { popToSceneStackLevel(1); }

void CCDirector::popToSceneStackLevel(int level) {
    if (level <= 0) {
        endToLua();
        return;
    }
    const unsigned int target = static_cast<unsigned int>(level);
    if (target >= m_pobScenesStack->count()) return;
    // Scenes off the stage are cleaned up as they go; the running scene (and
    // a scene a running transition shows) leaves at the next switch, exit
    // before cleanup, once. Cleanup handlers that push scenes again and again
    // would keep this loop going: it stops after as many extra scenes as a
    // stack could sensibly hold.
    unsigned int budget = m_pobScenesStack->count() - target + kMaxScenesPushedWhilePopping;
    while (m_pobScenesStack->count() > target) {
        if (budget-- == 0) {
            CCLog("popToSceneStackLevel(%d): cleanup handlers pushed more than %u scenes while popping; "
                  "stopped with %u scenes on the stack",
                  level, kMaxScenesPushedWhilePopping, m_pobScenesStack->count());
            break;
        }
        CCScene* top = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        top->retain();
        stackPopTop();
        leftStack(top);
    }
    holdNextScene(static_cast<CCScene*>(m_pobScenesStack->lastObject()));
}

void CCDirector::endToLua() {
    m_bPurgeDirecotorInNextLoop = true;
    m_bEndingForEmptyStack = false;
}

unsigned int CCDirector::getSceneStackDepth() const { return m_pobScenesStack->count(); }

bool CCDirector::isSceneInStack(CCScene* scene) const {
    if (scene == nullptr) return false;
    // On the stack itself, or brought in by a transition on it (through
    // transitions inside it too): such a scene takes the stage with that
    // transition, as when the same scene is asked again through a second
    // transition, or a transition is asked again after it finished.
    if (m_stackEntries.count(scene) > 0) return true;
    for (const auto& entry : m_stackTransitions) {
        if (bringsIn(entry.first, scene)) return true;
    }
    return false;
}

void CCDirector::stackPush(CCScene* scene) {
    m_pobScenesStack->addObject(scene);
    countStackEntry(scene, true);
}

void CCDirector::stackReplaceTop(CCScene* scene) {
    CCScene* replaced = getTopScene();
    // Counted before the array lets go of it: its count goes with it.
    countStackEntry(replaced, false);
    m_pobScenesStack->replaceObjectAtIndex(m_pobScenesStack->count() - 1, scene);
    countStackEntry(scene, true);
}

void CCDirector::stackPopTop() {
    countStackEntry(getTopScene(), false);
    m_pobScenesStack->removeLastObject();
}

void CCDirector::stackClear() {
    m_stackEntries.clear();
    m_stackTransitions.clear();
    m_pobScenesStack->removeAllObjects();
}

void CCDirector::countStackEntry(CCScene* scene, bool added) {
    if (scene == nullptr) return;
    auto tally = [&](std::unordered_map<CCScene*, unsigned int>& counts) {
        if (added) {
            ++counts[scene];
            return;
        }
        auto found = counts.find(scene);
        if (found != counts.end() && --found->second == 0) counts.erase(found);
    };
    tally(m_stackEntries);
    if (asTransition(scene) != nullptr) tally(m_stackTransitions);
}

CCScene* CCDirector::getTopScene() const {
    return static_cast<CCScene*>(m_pobScenesStack->lastObject());
}

bool CCDirector::showsScene(CCScene* scene) const {
    return scene != nullptr && scene->getParent() == nullptr && bringsIn(m_pRunningScene, scene);
}

void CCDirector::holdNextScene(CCScene* scene) {
    CC_SAFE_RETAIN(scene);
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = scene;
}

void CCDirector::setNextScene() {
    // The running scene leaves the stage first, unless the scene asked for
    // is a transition from it (the transition drives its exit). Exit and
    // cleanup handlers may ask for another scene: the one asked last takes
    // the stage, and a scene that left the stack meanwhile is not entered.
    bool takenOver = false;
    for (unsigned int round = 0; m_pRunningScene != nullptr && m_pNextScene != nullptr; ++round) {
        if (round == kMaxSceneSwitchRounds) {
            // The running scene entered (a transition handed it the stage):
            // it stays on the stage until the next frame's switch takes it off,
            // with its exit, for the scene asked last.
            CCLog("CCDirector: scene handlers kept changing scenes during one switch; the rest of the switch "
                  "waits for the next frame");
            return;
        }
        CCScene* leaving = m_pRunningScene;
        CCTransitionScene* incoming = asTransition(m_pNextScene);
        if (m_pNextScene->isTransitionScene() && !leaving->isTransitionScene() &&
            (incoming == nullptr || (incoming->getOutScene() == leaving && leaving->isRunning()))) {
            // The transition holds the scene and ends its exit itself.
            m_pRunningScene = nullptr;
            leaving->release();
            takenOver = true;
            break;
        }
        CCTransitionScene* outgoing = asTransition(leaving);
        const bool handsOver = outgoing != nullptr && outgoing->prepareHandOver(m_pNextScene);
        // Its cleanup comes after its whole exit, whatever its handlers pop.
        // A scene a script exited by its own call exits no second time.
        m_pLeavingScene = leaving;
        if (leaving->isRunning()) {
            leaving->onExitTransitionDidStart();
            // Its exit-start handler may have exited it by its own call.
            if (leaving->isRunning()) leaving->onExit();
        }
        m_pLeavingScene = nullptr;
        // Replaced by itself (or popped and put back), it starts afresh:
        // exit, cleanup, enter.
        if (leaving == m_pNextScene && m_bRunningSceneLeftStack) {
            leaving->cleanup();
            // Its cleanup handlers may have taken it off the stack for good:
            // what they ran on it would keep it.
            if (!isSceneInStack(leaving)) stopWhatRunsOn(leaving);
        } else if (!isSceneInStack(leaving)) {
            retireScene(leaving);
            stopWhatRunsOn(leaving);
        }
        m_bRunningSceneLeftStack = false;
        m_pRunningScene = nullptr;
        if (handsOver) {
            // Entered by the transition, the in scene is on the stage now: it
            // stays, or leaves in the next round when a handler asked for
            // another scene.
            m_pRunningScene = outgoing->getInScene();
            m_pRunningScene->retain();
        } else if (leaving->isTransitionScene() && outgoing == nullptr) {
            // A transition this director does not know entered the next scene.
            takenOver = true;
        }
        leaving->release();
        if (m_pRunningScene != nullptr && m_pRunningScene == m_pNextScene) {
            CC_SAFE_RELEASE_NULL(m_pNextScene);
            return;
        }
    }
    m_bRunningSceneLeftStack = false;

    CCScene* next = m_pNextScene;
    m_pNextScene = nullptr;
    if (next == nullptr) return;
    const bool enteredAlready = takenOver && !next->isTransitionScene();
    m_pRunningScene = next;  // the hold taken over
    if (CCTransitionScene* transition = asTransition(next)) transition->setDrivesOutScene(takenOver);
    if (!enteredAlready) {
        // Entered by a script's own call before it took the stage: it exits
        // first, so that it enters once more than it exits and, a transition,
        // plays as the director's scene.
        if (next->isRunning()) {
            next->onExitTransitionDidStart();
            if (next->isRunning()) next->onExit();
        }
        next->onEnter();
        // A script may have exited it from an enter handler: an enter not on
        // the stage has nothing to finish.
        if (next->isRunning()) next->onEnterTransitionDidFinish();
    }
}

// Animation

void CCDirector::pause() {
    if (m_bPaused) return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    m_bPaused = true;
    ++m_uPauseCount;
}

void CCDirector::resume() {
    if (!m_bPaused) return;
    setAnimationInterval(m_dOldAnimationInterval);
    CCTime::getGameTime(m_pLastUpdate);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

void CCDirector::calculateDeltaTime() {
    cc_timeval now{};
    CCTime::getGameTime(&now);
    const float delta = CCTime::secondsBetween(*m_pLastUpdate, now);
    m_fDeltaTime = delta > 0 ? delta : 0;
    *m_pLastUpdate = now;
}

void CCDirector::drawScene() {
    TraceSpan frameSpan("frame");
    cc_timeval frameStart{};
    if (m_bDisplayStats) CCTime::getMonotonicTime(&frameStart);
    calculateDeltaTime();
    if (m_frameTimeListener) m_frameTimeListener(m_fDeltaTime);

    if (!m_bPaused) {
        TraceSpan updateSpan("update");
        m_pScheduler->update(m_fDeltaTime);
    }

    CCRenderTexture::endOpenBegins();
    clearFrame();

    // A running transition that a script exited by its own call can no
    // longer hand over: its scene takes the stage now instead.
    CCTransitionScene* exited = asTransition(m_pRunningScene);
    if (m_pNextScene == nullptr && exited != nullptr && !exited->isRunning() && getTopScene() == exited) {
        replaceScene(exited->getInScene());
    }
    if (m_pNextScene != nullptr) setNextScene();

    kmGLPushMatrix();
    if (m_pRunningScene != nullptr) {
        TraceSpan visitSpan("visit");
        m_pRunningScene->visit();
    }
    if (m_pNotificationNode != nullptr) m_pNotificationNode->visit();
    ScriptErrorOverlay::visit();
    showStats();
    kmGLPopMatrix();

    ++m_uTotalFrames;

    if (m_pobOpenGLView != nullptr) {
        TraceSpan presentSpan("present");
        m_pobOpenGLView->swapBuffers();
    }

    if (m_bDisplayStats) calculateMPF(frameStart);
}

// View and projection

void CCDirector::setOpenGLView(CCEGLView* pobOpenGLView) {
    if (m_pobOpenGLView == pobOpenGLView) return;
    // The view belongs to whoever made it (the one view lives as long as the process).
    m_pobOpenGLView = pobOpenGLView;
    if (m_pobOpenGLView == nullptr) return;

    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    conf->dumpInfo();

    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

void CCDirector::updateWinSizeFromView() {
    if (m_pobOpenGLView == nullptr) return;
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
}

void CCDirector::setViewport() {
    if (m_pobOpenGLView != nullptr) {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

void CCDirector::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool bOn) {
    if (bOn) {
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
}

void CCDirector::setDepthTest(bool bOn) {
    if (bOn) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

float CCDirector::getZEye() { return m_obWinSizeInPoints.height / 1.1566f; }

void CCDirector::setProjection(ccDirectorProjection kProjection) {
    const CCSize size = m_obWinSizeInPoints;
    setViewport();

    switch (kProjection) {
    case kCCDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kCCDirectorProjection3D: {
        const float zeye = getZEye();
        kmMat4 matrixPerspective;
        kmMat4 matrixLookup;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4PerspectiveProjection(&matrixPerspective, 60, size.width / size.height, 0.1f, zeye * 2);
        kmGLMultMatrix(&matrixPerspective);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye;
        kmVec3 center;
        kmVec3 up;
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&matrixLookup, &eye, &center, &up);
        kmGLMultMatrix(&matrixLookup);
        break;
    }
    case kCCDirectorProjectionCustom:
        if (m_pProjectionDelegate != nullptr) m_pProjectionDelegate->updateProjection();
        break;
    default:
        CCLog("setProjection: unknown projection %d", static_cast<int>(kProjection));
        break;
    }

    m_eProjection = kProjection;
    ccSetProjectionMatrixDirty();
}

CCSize CCDirector::getWinSizeInPixels() {
    return CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() {
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleSize() : CCSize(0, 0);
}

CCPoint CCDirector::getVisibleOrigin() {
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleOrigin() : CCPoint(0, 0);
}

namespace {

// The size the view's clip space spans: the design resolution, or the window size when
// there is no view.
CCSize clipSpaceSize(CCEGLView* view, const CCSize& winSize) {
    return view != nullptr ? view->getDesignResolutionSize() : winSize;
}

}  // namespace

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    const CCSize glSize = clipSpaceSize(m_pobOpenGLView, m_obWinSizeInPoints);
    if (glSize.width == 0 || glSize.height == 0) return uiPoint;

    kmMat4 transform;
    kmMat4 transformInv;
    kmGLGetModelViewProjection(&transform);
    kmMat4Inverse(&transformInv, &transform);

    const kmScalar zClip = transform.mat[14] / transform.mat[15];
    kmVec3 clipCoord = {2.0f * uiPoint.x / glSize.width - 1.0f,
                        1.0f - 2.0f * uiPoint.y / glSize.height, zClip};
    kmVec3 glCoord;
    kmVec3TransformCoord(&glCoord, &clipCoord, &transformInv);
    return CCPoint(glCoord.x, glCoord.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint) {
    const CCSize glSize = clipSpaceSize(m_pobOpenGLView, m_obWinSizeInPoints);

    kmMat4 transform;
    kmGLGetModelViewProjection(&transform);

    kmVec3 glCoord = {glPoint.x, glPoint.y, 0.0f};
    kmVec3 clipCoord;
    kmVec3TransformCoord(&clipCoord, &glCoord, &transform);
    return CCPoint(static_cast<float>(glSize.width * (clipCoord.x * 0.5 + 0.5)),
                   static_cast<float>(glSize.height * (0.5 - clipCoord.y * 0.5)));
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
    // Scripts reach this with any number: every texture's size in points is its
    // pixels divided by it.
    if (!(scaleFactor > 0.0f) || !std::isfinite(scaleFactor)) {
        CCLogCall("setContentScaleFactor: refused %g: not a finite number above 0; the factor stays %g", scaleFactor,
              m_fContentScaleFactor);
        return;
    }
    if (scaleFactor != m_fContentScaleFactor) {
        m_fContentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void CCDirector::setNotificationNode(CCNode* node) {
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNotificationNode);
    m_pNotificationNode = node;
}

void CCDirector::purgeCachedData() {
    CCLabelBMFont::purgeCachedData();
    if (m_pobOpenGLView != nullptr) CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

void CCDirector::endAllScenes() {
    // The action manager's own update (a system priority) stays: actions run again.
    m_pScheduler->unscheduleAllWithMinPriority(kCCPriorityNonSystemMin);
    endScenes();
    // Also what the scenes' exit and cleanup handlers scheduled as they ended.
    m_pScheduler->unscheduleAllWithMinPriority(kCCPriorityNonSystemMin);
}

void CCDirector::endScenes() {
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene != nullptr) {
        // Off the stack before its cleanup: a transition cleans up the scenes
        // that leave for good with it (the one it replaced, the one it was to
        // show), as when it is dropped while the game runs.
        if (getTopScene() == m_pRunningScene) stackPopTop();
        m_pLeavingScene = m_pRunningScene;
        if (m_pRunningScene->isRunning()) {
            m_pRunningScene->onExitTransitionDidStart();
            if (m_pRunningScene->isRunning()) m_pRunningScene->onExit();
        }
        m_pLeavingScene = nullptr;
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    CC_SAFE_RELEASE_NULL(m_pNextScene);

    stackClear();
    // No action runs again. One left on a node off the stage (a scene pushed
    // under others, a node removed without cleanup) would keep that node and
    // the action manager, which every node holds, holding each other.
    m_pActionManager->removeAllActions();
}

void CCDirector::purgeDirector() {
    m_pScheduler->unscheduleAll();
    endScenes();
    // Also what the scenes' exit and cleanup handlers scheduled as they ended.
    m_pScheduler->unscheduleAll();

    stopAnimation();

    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
    ScriptErrorOverlay::purge();

    CCLabelBMFont::purgeCachedData();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    ccDrawFree();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
    ccGLInvalidateStateCache();

    if (m_pobOpenGLView != nullptr) {
        m_pobOpenGLView->end();
        m_pobOpenGLView->setTouchDelegate(nullptr);
    }
    m_pobOpenGLView = nullptr;

    release();
}

void CCDirector::setScheduler(CCScheduler* pScheduler) {
    if (m_pScheduler != pScheduler) {
        CC_SAFE_RETAIN(pScheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = pScheduler;
    }
}

void CCDirector::setActionManager(CCActionManager* pActionManager) {
    if (m_pActionManager != pActionManager) {
        CC_SAFE_RETAIN(pActionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = pActionManager;
    }
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher) {
    if (m_pTouchDispatcher != pTouchDispatcher) {
        CC_SAFE_RETAIN(pTouchDispatcher);
        CC_SAFE_RELEASE(m_pTouchDispatcher);
        m_pTouchDispatcher = pTouchDispatcher;
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher) {
    CC_SAFE_RETAIN(pKeypadDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer) {
    if (m_pAccelerometer != pAccelerometer) {
        CC_SAFE_DELETE(m_pAccelerometer);
        m_pAccelerometer = pAccelerometer;
    }
}

// CCDisplayLinkDirector

void CCDisplayLinkDirector::startAnimation() {
    CCTime::getGameTime(m_pLastUpdate);
    m_bInvalid = false;
    if (CCApplication::hasSharedApplication()) {
        CCApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
    } else {
        // A tool or test without an application object still gets a display link.
        CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(m_dAnimationInterval);
    }
}

void CCDisplayLinkDirector::mainLoop() {
    if (m_bPurgeDirecotorInNextLoop) {
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();  // the director is gone now
        return;
    }
    if (!m_bInvalid) {
        drawScene();
        // Objects autoreleased during the frame go now.
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void CCDisplayLinkDirector::stopAnimation() { m_bInvalid = true; }

void CCDisplayLinkDirector::setAnimationInterval(double dValue) {
    if (!CCDirectorCaller::checkAnimationInterval(dValue, "CCDirector::setAnimationInterval")) return;
    m_dAnimationInterval = dValue;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}
