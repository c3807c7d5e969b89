// CCTransition.cpp: the base transition, its oriented base and the transitions
// that move, scale, rotate or fade whole scenes.
#include "layers_scenes/CCTransition.h"

#include <cmath>
#include <functional>

#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "actions/CCActionTiledGrid.h"
#include "base/CCCreateHelpers.h"
#include "base/CCScopedRetain.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"
#include "nodes/CCCamera.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"

namespace {

template <typename T>
T* createPlain(float t, CCScene* scene) {
    T* transition = new T();
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene));
}

// Marks the actions a transition runs on its scenes.
const int kTransitionActionTag = 0x7A5E;

void setDispatchTouches(bool on) {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) return;
    if (CCTouchDispatcher* dispatcher = director->getTouchDispatcher()) dispatcher->setDispatchEvents(on);
}

CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }

// A scene's exit as the transition's: its cleanup, should its handlers drop
// it, comes after its whole exit.
void exitScene(CCScene* scene) {
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
        director->exitScene(scene);
    } else {
        scene->onExit();
    }
}

// Puts the scene back where a scene sits when nothing moves it.
void resetScene(CCScene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(CCPoint(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

}  // namespace

// CCTransitionScene

CCTransitionScene::CCTransitionScene()
    : m_pInScene(nullptr),
      m_pOutScene(nullptr),
      m_fDuration(0),
      m_bIsInSceneOnTop(false),
      m_bDrivesOutScene(false),
      m_bInSceneEntered(false),
      m_bHandingOver(false),
      m_bHandOverDue(false),
      m_bTookOutScene(false),
      m_bFinished(false),
      m_bGridRunning(false),
      m_bDirectorsScene(false),
      m_bEndedOffStage(false),
      m_pGridNode(nullptr) {}

CCTransitionScene::~CCTransitionScene() {
    CC_SAFE_RELEASE(m_pInScene);
    CC_SAFE_RELEASE(m_pOutScene);
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene) {
    return createPlain<CCTransitionScene>(t, scene);
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    if (scene == nullptr) {
        CCLogCall("CCTransitionScene: the scene to show is null");
        return false;
    }
    if (!CCScene::init()) return false;
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* running = director->getRunningScene();
    // The scene would be drawn twice and entered while it runs.
    if (scene == running) {
        CCLog("CCTransitionScene: the scene to show is the running scene");
        return false;
    }
    if (scene->getParent() != nullptr) {
        CCLogCall("CCTransitionScene: the scene to show is a child of another node");
        return false;
    }

    // A negative duration would never end; one that is not a number or is
    // infinite neither on the transition's own clock.
    m_fDuration = t >= 0 && std::isfinite(t) ? t : 0;
    if (m_fDuration != t) CCLogCall("CCTransitionScene: duration %g is no length; the transition takes none",
                                        static_cast<double>(t));
    scene->retain();
    CC_SAFE_RELEASE(m_pInScene);
    m_pInScene = scene;

    CCScene* out = running;
    if (out == nullptr) {
        out = CCScene::create();
        if (out == nullptr) return false;
        out->init();
    }
    out->retain();
    CC_SAFE_RELEASE(m_pOutScene);
    m_pOutScene = out;

    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    if (m_pInScene == nullptr || m_pOutScene == nullptr) return;
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::finish() {
    if (m_pInScene == nullptr || m_pOutScene == nullptr) return;
    m_bFinished = true;
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::endOnTime(float) {
    unschedule(schedule_selector(CCTransitionScene::endOnTime));
    if (m_bFinished) return;
    // The kind's actions did not get there: the one that ends it runs on a
    // scene that is not running (the out scene of a transition shown again,
    // brought back by a pop, shown by another transition that handed over
    // meanwhile, or made with no scene running; or a transition that a second
    // one replaced). Left paused, they would resume should that scene run again.
    stopOwnActions();
    finish();
}

void CCTransitionScene::setNewScene(float) {
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    // A plain node hands nothing over.
    if (!m_bDirectorsScene) return;
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getRunningScene() != this) {
        // Shown by another transition: it hands over once that one handed it
        // the stage. Off the stage, it starts over when entered again.
        m_bHandOverDue = isRunning();
        return;
    }
    // A scene asked for since (pushed over it, or replacing it) wins.
    if (director->getTopScene() != this) return;
    director->replaceScene(m_pInScene);
    // Shown again in case it is pushed back on stage later.
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn() {
    if (m_pInScene == nullptr || m_pOutScene == nullptr) return;
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

bool CCTransitionScene::prepareHandOver(CCScene* next) {
    m_bHandingOver = next != nullptr && next == m_pInScene && m_bInSceneEntered && m_pInScene->isRunning();
    return m_bHandingOver;
}

void CCTransitionScene::onEnter() {
    // Entered again (popped back to), it starts over.
    m_bHandingOver = false;
    m_bHandOverDue = false;
    m_bFinished = false;
    // Decided before its children enter, whose handlers may ask for scenes.
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    m_bDirectorsScene = director != nullptr && director->showsScene(this);
    // The director let go of its running scene for this transition to end its
    // exit: it retires that scene as it leaves, even when an enter handler
    // exits it by its own call before it started anything.
    if (m_bDirectorsScene && m_bDrivesOutScene && m_pOutScene != nullptr) m_bTookOutScene = true;
    CCScene::onEnter();
    if (!m_bDirectorsScene) {
        // A plain node: its scenes may be the director's, now or later.
        m_bDrivesOutScene = false;
        return;
    }
    setDispatchTouches(false);
    // Its clock runs on the transition, which is on the stage whatever happened
    // to its out scene; the scheduler runs it after the pass's actions, so the
    // kind's own finish comes first when its actions run.
    if (isRunning()) scheduleOnce(schedule_selector(CCTransitionScene::endOnTime), m_fDuration);
    if (m_pOutScene != nullptr && m_bDrivesOutScene) {
        m_bTookOutScene = true;
        // This transition's own enter handler may have exited it already.
        if (m_pOutScene->isRunning()) m_pOutScene->onExitTransitionDidStart();
    }
    // The out scene's handler may have taken the transition off the stage
    // again: the in scene would then run with nothing to take it off. The
    // kinds' own enters start nothing then, for the same reason.
    if (m_pInScene != nullptr && isRunning() && !m_pInScene->isRunning()) {
        // Still entering: a handler that takes the transition off the stack
        // meanwhile leaves its cleanup to the switch, after its exit.
        const bool nested = m_stage.holdEnter();
        m_pInScene->onEnter();
        m_bInSceneEntered = true;
        // A handler of that enter may have exited the transition by its own
        // call, before the exit knew of the in scene: it leaves with it.
        if (!isRunning()) {
            m_bInSceneEntered = false;
            if (m_pInScene->isRunning()) exitScene(m_pInScene);
        }
        m_stage.endHold(nested);
    }
}

void CCTransitionScene::onEnterTransitionDidFinish() {
    CCScene::onEnterTransitionDidFinish();
    if (!isPlaying()) return;
    // Handed the stage by an outer transition, whose exit switched touches on.
    setDispatchTouches(false);
    if (m_bHandOverDue) {
        m_bHandOverDue = false;
        schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
    }
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    // Off the stage, what it started must not go on, hand-over or not: its
    // actions and its pending hand-over would stay paused, holding it, or be
    // resumed by a later enter next to the fresh start that enter makes.
    stopOwnActions();
    m_bHandOverDue = false;
    // A plain node left touch dispatch alone; its exit must not switch it on
    // under a transition that runs.
    const bool played = m_bDirectorsScene;
    m_bDirectorsScene = false;
    if (!played) return;
    setDispatchTouches(true);
    if (m_bDrivesOutScene) {
        m_bDrivesOutScene = false;
        if (m_pOutScene != nullptr && m_pOutScene->isRunning()) exitScene(m_pOutScene);
    }
    if (m_bInSceneEntered) {
        m_bInSceneEntered = false;
        if (m_bHandingOver) {
            if (m_pInScene->isRunning()) m_pInScene->onEnterTransitionDidFinish();
        } else if (m_pInScene->isRunning()) {
            // Replaced or ended before the hand-over: the in scene never takes
            // the stage, so it leaves with the transition instead of running
            // off stage.
            exitScene(m_pInScene);
        }
    }
    // Exited by a script's own call as the director's running scene, it can
    // never finish: the director gives its scene the stage at the next frame,
    // where it stands when nothing moves it.
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director != nullptr && director->getRunningScene() == this && !director->isSwitchingFrom(this) &&
        m_pInScene != nullptr) {
        resetScene(m_pInScene, true);
        resetScene(m_pOutScene, true);
    }
}

void CCTransitionScene::cleanup() {
    // Kept to the end: the actions the cleanup stops may hold the last
    // reference to it (a transition only its running action kept).
    ScopedRetain keep(this);
    const bool onStage = isPlaying();
    CCScene::cleanup();
    if (onStage) {
        // Cleaned up on the stage (by a direct call: the director cleans a
        // scene up after its exit), it can no longer run its animation: it
        // ends now and the in scene takes the stage, rather than staying there
        // with touches off for good. Its scenes are dealt with as it leaves.
        stopOwnActions();
        hideOutShowIn();
        finish();
        return;
    }
    // Its scenes that left for good never run again: the one it replaced and,
    // dropped before the hand-over, the one it was to show. Their paused
    // actions and timers would keep them, and all they hold, for the rest of
    // the run. A transition still on the stack (replaced by itself) keeps
    // them for its next time on the stage.
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director != nullptr && !director->isSceneInStack(this)) retireScenes();
}

void CCTransitionScene::retireScenes() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr) return;
    // A scene it only drew (it took the stage from another) is someone else's.
    if (m_bTookOutScene) director->retireScene(m_pOutScene);
    director->retireScene(m_pInScene);
    // A transition this one replaced before it ended is drawn only inside this
    // one's picture, which no one draws any more: it ends there, so that scenes
    // replaced by transitions every frame do not hold every transition since.
    if (CCTransitionScene* replaced = dynamic_cast<CCTransitionScene*>(m_pOutScene)) replaced->endOffStage();
}

void CCTransitionScene::endOffStage() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr || m_pInScene == nullptr || m_pOutScene == nullptr || m_bEndedOffStage) return;
    // On the stage, or to be there again, it still plays from its out scene.
    // Leaving it (a handler of its exit retired the transition that replaced
    // it), it has yet to stop what it runs on its out scene: it ends off the
    // stage the next time, or goes as it is.
    if (isRunning() || isEntering() || isExiting() || director->isSceneInStack(this)) return;
    // Its out scene is let go once it is done for: cleaned up (retired, by
    // this transition or by whoever took the stage from it) and not back on
    // the stage; until then it stays, to be retired as before.
    CCScene* out = m_pOutScene;
    if (!out->isCleanedUp() || out->isRunning() || out->isEntering() || director->isSceneInStack(out)) return;
    CCScene* nothing = CCScene::create();
    if (nothing == nullptr) return;
    m_bEndedOffStage = true;
    // Its in scene may be on the stage again, or on its way there (asked for
    // once more, through another transition or not): it is left as its own
    // handlers and that transition set it.
    if (!m_pInScene->isRunning() && !m_pInScene->isEntering() && !director->isSceneInStack(m_pInScene)) {
        resetScene(m_pInScene, true);
    }
    nothing->retain();
    m_pOutScene = nothing;
    m_bTookOutScene = false;
    // Let go at the end of the frame: the director may be retiring it, or
    // what it holds, right now.
    out->autorelease();
}

void CCTransitionScene::stopOwnActions() {
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    unschedule(schedule_selector(CCTransitionScene::endOnTime));
    for (CCNode* node : {static_cast<CCNode*>(m_pInScene), static_cast<CCNode*>(m_pOutScene),
                         static_cast<CCNode*>(this)}) {
        if (node == nullptr) continue;
        // Bounded, should a stop ever leave its action findable.
        for (unsigned int n = node->numberOfRunningActions(); n > 0; --n) {
            if (node->getActionByTag(kTransitionActionTag) == nullptr) break;
            node->stopActionByTag(kTransitionActionTag);
        }
    }
    // Stopped before its last step, a grid action leaves its grid on, whoever
    // stopped it: this transition, or the script through the scene
    // (stopAllActions, cleanup) or the action manager (removeAllActions). The
    // scene would show its tiles that way when it is on the stage again. Once
    // the run is over, the grid is no longer the transition's to touch: the
    // scene may run effects of its own.
    if (m_bGridRunning) {
        m_bGridRunning = false;
        CCGridBase* grid = m_pGridNode != nullptr ? m_pGridNode->getGrid() : nullptr;
        if (grid != nullptr && grid->isActive()) grid->setActive(false);
    }
}

CCRenderTexture* CCTransitionScene::createWindowTexture() {
    const CCSize s = winSize();
    // Beyond INT_MAX the conversion is undefined; GL takes no such size anyway.
    const float limit = 2147483648.0f;
    if (!(s.width > -limit && s.width < limit && s.height > -limit && s.height < limit)) {
        CCLog("CCTransitionScene: the window of %g x %g points has no picture size", static_cast<double>(s.width),
              static_cast<double>(s.height));
        return nullptr;
    }
    // With a stencil buffer, so that clipping nodes in the scenes clip in
    // their pictures as on the screen; without one only where the driver
    // takes none.
    const int w = static_cast<int>(s.width);
    const int h = static_cast<int>(s.height);
    if (CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_packed_depth_stencil")) {
        if (CCRenderTexture* picture = CCRenderTexture::create(w, h, kCCTexture2DPixelFormat_RGBA8888,
                                                               GL_DEPTH24_STENCIL8_OES)) {
            return picture;
        }
    }
    return CCRenderTexture::create(w, h);
}

void CCTransitionScene::runOnScene(CCNode* scene, CCAction* action, bool grid) {
    if (scene == nullptr || action == nullptr) return;
    if (grid) {
        m_pGridNode = scene;
        m_bGridRunning = true;
    }
    action->setTag(kTransitionActionTag);
    scene->runAction(action);
}

// CCTransitionSceneOriented

CCTransitionSceneOriented::CCTransitionSceneOriented() : m_eOrientation(kCCTransitionOrientationLeftOver) {}

CCTransitionSceneOriented::~CCTransitionSceneOriented() {}

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    CCTransitionSceneOriented* transition = new CCTransitionSceneOriented();
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene, orientation));
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    m_eOrientation = orientation;
    return true;
}

// CCTransitionRotoZoom

CCTransitionRotoZoom* CCTransitionRotoZoom::create(float t, CCScene* scene) {
    return createPlain<CCTransitionRotoZoom>(t, scene);
}

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));

    const float half = m_fDuration / 2;
    CCActionInterval* rotozoom = CCSequence::create(
        CCSpawn::create(CCScaleBy::create(half, 0.001f), CCRotateBy::create(half, 720), nullptr),
        CCDelayTime::create(half), nullptr);
    runOnScene(m_pOutScene, rotozoom);
    runOnScene(m_pInScene, CCSequence::create(rotozoom->reverse(),
                                             CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                             nullptr));
}

// CCTransitionJumpZoom

CCTransitionJumpZoom* CCTransitionJumpZoom::create(float t, CCScene* scene) {
    return createPlain<CCTransitionJumpZoom>(t, scene);
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    const CCSize s = winSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(CCPoint(s.width, 0));
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));

    const float quarter = m_fDuration / 4;
    CCActionInterval* jump = CCJumpBy::create(quarter, CCPoint(-s.width, 0), s.width / 4, 2);
    // Each chain gets its own jump: one object in both would move whichever scene
    // started it last when the two chains meet in one frame.
    CCActionInterval* inJump = static_cast<CCActionInterval*>(jump->copy());
    inJump->autorelease();

    runOnScene(m_pOutScene, CCSequence::create(CCScaleTo::create(quarter, 0.5f), jump, nullptr));
    runOnScene(m_pInScene, CCSequence::create(CCDelayTime::create(m_fDuration / 2),
                                             CCSequence::create(inJump, CCScaleTo::create(quarter, 1.0f), nullptr),
                                             CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                             nullptr));
}

// CCTransitionMoveIn

CCTransitionMoveInL* CCTransitionMoveInL::create(float t, CCScene* scene) {
    return createPlain<CCTransitionMoveInL>(t, scene);
}

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    initScenes();
    runOnScene(m_pInScene, CCSequence::create(easeActionWithAction(action()),
                                             CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                             nullptr));
}

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::create(m_fDuration, CCPoint(0, 0)); }

void CCTransitionMoveInL::initScenes() { m_pInScene->setPosition(CCPoint(-winSize().width, 0)); }

CCTransitionMoveInR* CCTransitionMoveInR::create(float t, CCScene* scene) {
    return createPlain<CCTransitionMoveInR>(t, scene);
}

void CCTransitionMoveInR::initScenes() { m_pInScene->setPosition(CCPoint(winSize().width, 0)); }

CCTransitionMoveInT* CCTransitionMoveInT::create(float t, CCScene* scene) {
    return createPlain<CCTransitionMoveInT>(t, scene);
}

void CCTransitionMoveInT::initScenes() { m_pInScene->setPosition(CCPoint(0, winSize().height)); }

CCTransitionMoveInB* CCTransitionMoveInB::create(float t, CCScene* scene) {
    return createPlain<CCTransitionMoveInB>(t, scene);
}

void CCTransitionMoveInB::initScenes() { m_pInScene->setPosition(CCPoint(0, -winSize().height)); }

// CCTransitionSlideIn

// Half a point short of the window, so the two scenes overlap instead of leaving a
// seam where they meet.
static const float kSlideOverlap = 0.5f;

CCTransitionSlideInL* CCTransitionSlideInL::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSlideInL>(t, scene);
}

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    initScenes();
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    runOnScene(m_pInScene, easeActionWithAction(in));
    runOnScene(m_pOutScene, CCSequence::create(easeActionWithAction(out),
                                              CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                              nullptr));
}

void CCTransitionSlideInL::sceneOrder() { m_bIsInSceneOnTop = false; }

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCActionInterval* CCTransitionSlideInL::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(winSize().width - kSlideOverlap, 0));
}

void CCTransitionSlideInL::initScenes() {
    m_pInScene->setPosition(CCPoint(-(winSize().width - kSlideOverlap), 0));
}

CCTransitionSlideInR* CCTransitionSlideInR::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSlideInR>(t, scene);
}

void CCTransitionSlideInR::sceneOrder() { m_bIsInSceneOnTop = true; }

CCActionInterval* CCTransitionSlideInR::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(-(winSize().width - kSlideOverlap), 0));
}

void CCTransitionSlideInR::initScenes() { m_pInScene->setPosition(CCPoint(winSize().width - kSlideOverlap, 0)); }

CCTransitionSlideInT* CCTransitionSlideInT::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSlideInT>(t, scene);
}

void CCTransitionSlideInT::sceneOrder() { m_bIsInSceneOnTop = false; }

CCActionInterval* CCTransitionSlideInT::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(0, -(winSize().height - kSlideOverlap)));
}

void CCTransitionSlideInT::initScenes() { m_pInScene->setPosition(CCPoint(0, winSize().height - kSlideOverlap)); }

CCTransitionSlideInB* CCTransitionSlideInB::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSlideInB>(t, scene);
}

void CCTransitionSlideInB::sceneOrder() { m_bIsInSceneOnTop = true; }

CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(0, winSize().height - kSlideOverlap));
}

void CCTransitionSlideInB::initScenes() {
    m_pInScene->setPosition(CCPoint(0, -(winSize().height - kSlideOverlap)));
}

// CCTransitionShrinkGrow

CCTransitionShrinkGrow* CCTransitionShrinkGrow::create(float t, CCScene* scene) {
    return createPlain<CCTransitionShrinkGrow>(t, scene);
}

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(1 / 3.0f, 0.5f));

    runOnScene(m_pInScene, easeActionWithAction(CCScaleTo::create(m_fDuration, 1.0f)));
    runOnScene(m_pOutScene, CCSequence::create(easeActionWithAction(CCScaleTo::create(m_fDuration, 0.01f)),
                                              CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                              nullptr));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

// Flips

namespace {

template <typename T>
T* createOriented(float t, CCScene* scene, tOrientation orientation) {
    T* transition = new T();
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene, orientation));
}

struct FlipAngles {
    float inAngleZ, deltaZ, inAngleX, outAngleX;
};

// The in scene turns from inAngleZ by deltaZ over the second half, after the out
// scene has turned from 0 by deltaZ over the first.
FlipAngles flipAngles(bool fromTheOtherSide, float inAngleX, float outAngleX) {
    if (fromTheOtherSide) return {270, 90, inAngleX, outAngleX};
    return {90, -90, inAngleX, outAngleX};
}

void runFlip(CCTransitionScene* transition, CCScene* in, CCScene* out, float duration, const FlipAngles& a,
             bool zoom, const std::function<void(CCScene*, CCAction*)>& run) {
    const float half = duration / 2;
    in->setVisible(false);
    CCCallFunc* finish = CCCallFunc::create(transition, callfunc_selector(CCTransitionScene::finish));
    CCActionInterval* inOrbit = CCOrbitCamera::create(half, 1, 0, a.inAngleZ, a.deltaZ, a.inAngleX, 0);
    CCActionInterval* outOrbit = CCOrbitCamera::create(half, 1, 0, 0, a.deltaZ, a.outAngleX, 0);
    if (zoom) {
        in->setScale(0.5f);
        run(in, CCSequence::create(
                    CCDelayTime::create(half),
                    CCSpawn::create(inOrbit, CCScaleTo::create(half, 1.0f), CCShow::create(), nullptr), finish,
                    nullptr));
        run(out, CCSequence::create(CCSpawn::create(outOrbit, CCScaleTo::create(half, 0.5f), nullptr),
                                    CCHide::create(), CCDelayTime::create(half), nullptr));
    } else {
        run(in, CCSequence::create(CCDelayTime::create(half), CCShow::create(), inOrbit, finish, nullptr));
        run(out, CCSequence::create(outOrbit, CCHide::create(), CCDelayTime::create(half), nullptr));
    }
}

}  // namespace

#define FLIP_TRANSITION(Class, otherSideOrientation, inAngleX, outAngleX, zoom)                                  \
    Class* Class::create(float t, CCScene* scene, tOrientation orientation) {                                \
        return createOriented<Class>(t, scene, orientation);                                                  \
    }                                                                                                         \
    void Class::onEnter() {                                                                                   \
        CCTransitionSceneOriented::onEnter();                                                                 \
        if (!isPlaying()) return;                                                                             \
        runFlip(this, m_pInScene, m_pOutScene, m_fDuration,                                                   \
                flipAngles(m_eOrientation == (otherSideOrientation), (inAngleX), (outAngleX)), (zoom),        \
                [this](CCScene* s, CCAction* a) { runOnScene(s, a); });                                       \
    }

FLIP_TRANSITION(CCTransitionFlipX, kCCTransitionOrientationRightOver, 0, 0, false)
FLIP_TRANSITION(CCTransitionFlipY, kCCTransitionOrientationUpOver, 90, 90, false)
FLIP_TRANSITION(CCTransitionFlipAngular, kCCTransitionOrientationRightOver, -45, 45, false)
FLIP_TRANSITION(CCTransitionZoomFlipX, kCCTransitionOrientationRightOver, 0, 0, true)
FLIP_TRANSITION(CCTransitionZoomFlipY, kCCTransitionOrientationUpOver, 90, 90, true)
FLIP_TRANSITION(CCTransitionZoomFlipAngular, kCCTransitionOrientationRightOver, -45, 45, true)

#undef FLIP_TRANSITION

// CCTransitionFade

CCTransitionFade::CCTransitionFade() : m_tColor(ccc4(0, 0, 0, 0)) {}

CCTransitionFade::~CCTransitionFade() {}

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene) {
    return create(t, scene, ccc3(0, 0, 0));
}

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene, const ccColor3B& color) {
    CCTransitionFade* transition = new CCTransitionFade();
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene, color));
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene) {
    return initWithDuration(t, scene, ccc3(0, 0, 0));
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    m_tColor = ccc4(color.r, color.g, color.b, 0);
    return true;
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    const CCSize s = winSize();
    CCLayerColor* layer = CCLayerColor::create(m_tColor, s.width, s.height);
    if (layer == nullptr) {
        // Nothing to fade through: hand over at once rather than never.
        hideOutShowIn();
        finish();
        return;
    }
    m_pInScene->setVisible(false);
    addChild(layer, 2, kCCTransitionFadeLayerTag);
    CCNode* f = getChildByTag(kCCTransitionFadeLayerTag);
    const float half = m_fDuration / 2;
    f->runAction(CCSequence::create(CCFadeIn::create(half),
                                    CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                                    CCFadeOut::create(half),
                                    CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                    nullptr));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    // With cleanup even at the hand-over: handed over before its fade ended
    // (its scene asked for directly), the half-done sequence would keep the
    // layer and, through its callbacks, this transition and both its scenes.
    removeChildByTag(kCCTransitionFadeLayerTag, true);
}

// CCTransitionCrossFade

CCTransitionCrossFade* CCTransitionCrossFade::create(float t, CCScene* scene) {
    return createPlain<CCTransitionCrossFade>(t, scene);
}

void CCTransitionCrossFade::draw() {}

namespace {

// A render texture of the window's size (made by the caller) holding one
// visit of the scene, its sprite centred; null when the texture is null.
CCRenderTexture* pictureOf(CCRenderTexture* picture, CCScene* scene, const CCSize& s) {
    if (picture == nullptr) return nullptr;
    picture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
    picture->setPosition(CCPoint(s.width / 2, s.height / 2));
    picture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Its depth and stencil buffers start undefined: cleared as the screen's
    // are each frame, for the depth test (when a game has it on) and for the
    // clipping nodes.
    picture->beginWithClear(0, 0, 0, 0, 1, 0);
    scene->visit();
    picture->end();
    return picture;
}

}  // namespace

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    const CCSize s = winSize();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0), s.width, s.height);
    CCRenderTexture* inPicture = layer != nullptr ? pictureOf(createWindowTexture(), m_pInScene, s) : nullptr;
    CCRenderTexture* outPicture = inPicture != nullptr ? pictureOf(createWindowTexture(), m_pOutScene, s) : nullptr;
    if (outPicture == nullptr) {
        // Without both pictures nothing would ever call finish (and touches
        // would stay off): hand over at once.
        hideOutShowIn();
        finish();
        return;
    }
    ccBlendFunc additive = {GL_ONE, GL_ONE};
    ccBlendFunc normal = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    inPicture->getSprite()->setBlendFunc(additive);
    outPicture->getSprite()->setBlendFunc(normal);
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inPicture->getSprite()->setOpacity(255);
    outPicture->getSprite()->setOpacity(255);
    outPicture->getSprite()->runAction(
        CCSequence::create(CCFadeTo::create(m_fDuration, 0),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), nullptr));
    addChild(layer, 2, kCCTransitionFadeLayerTag);
}

void CCTransitionCrossFade::onExit() {
    // With cleanup, as the fade's layer.
    removeChildByTag(kCCTransitionFadeLayerTag, true);
    CCTransitionScene::onExit();
}

// Tile transitions

namespace {

// Twelve rows and as many columns as keep the tiles about square.
CCSize tileGridSize() {
    const CCSize s = winSize();
    const float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    const float cols = 12.0f * aspect;
    return CCSize(cols >= 1.0f && cols <= 1000.0f ? static_cast<float>(static_cast<int>(cols)) : 1.0f, 12.0f);
}

CCCallFunc* finishCall(CCTransitionScene* transition) {
    return CCCallFunc::create(transition, callfunc_selector(CCTransitionScene::finish));
}

}  // namespace

CCTransitionTurnOffTiles* CCTransitionTurnOffTiles::create(float t, CCScene* scene) {
    return createPlain<CCTransitionTurnOffTiles>(t, scene);
}

void CCTransitionTurnOffTiles::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    CCTurnOffTiles* toff = CCTurnOffTiles::create(m_fDuration, tileGridSize());
    runOnScene(m_pOutScene,
               CCSequence::create(easeActionWithAction(toff), finishCall(this), CCStopGrid::create(), nullptr),
               true);
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

CCTransitionSplitCols* CCTransitionSplitCols::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSplitCols>(t, scene);
}

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    m_pInScene->setVisible(false);
    CCActionInterval* split = action();
    CCFiniteTimeAction* back = split->reverse();
    CCActionInterval* seq = CCSequence::create(
        split, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)), back, nullptr);
    runOnScene(this, CCSequence::create(easeActionWithAction(seq), finishCall(this), CCStopGrid::create(), nullptr),
               true);
}

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::create(action, 3.0f);
}

CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::create(m_fDuration / 2.0f, 3); }

CCTransitionSplitRows* CCTransitionSplitRows::create(float t, CCScene* scene) {
    return createPlain<CCTransitionSplitRows>(t, scene);
}

CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::create(m_fDuration / 2.0f, 3); }

CCTransitionFadeTR* CCTransitionFadeTR::create(float t, CCScene* scene) {
    return createPlain<CCTransitionFadeTR>(t, scene);
}

void CCTransitionFadeTR::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    CCActionInterval* action = actionWithSize(tileGridSize());
    runOnScene(m_pOutScene,
               CCSequence::create(easeActionWithAction(action), finishCall(this), CCStopGrid::create(), nullptr),
               true);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size) {
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCTransitionFadeBL* CCTransitionFadeBL::create(float t, CCScene* scene) {
    return createPlain<CCTransitionFadeBL>(t, scene);
}

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size) {
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

CCTransitionFadeUp* CCTransitionFadeUp::create(float t, CCScene* scene) {
    return createPlain<CCTransitionFadeUp>(t, scene);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size) {
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

CCTransitionFadeDown* CCTransitionFadeDown::create(float t, CCScene* scene) {
    return createPlain<CCTransitionFadeDown>(t, scene);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size) {
    return CCFadeOutDownTiles::create(m_fDuration, size);
}
