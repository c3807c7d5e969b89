// CCTransitionProgress.cpp: the progress-timer transitions.
#include "layers_scenes/CCTransitionProgress.h"

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

namespace {

// Shows a still picture of one scene through a progress timer whose percentage runs over the
// transition's duration. On entry, setupTransition picks the scene and the range, the scene is
// drawn once into a window texture, and a virtual method wraps that texture in a timer of the
// subclass's shape. The timer's sequence ends by calling finish, and leaving the transition
// removes the timer. The subclasses vary the shape, and the in-out kind also swaps the scene and
// the range.
template <typename T>
T* createProgress(float t, CCScene* scene) {
    T* transition = new T();
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene));
}

CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }

// A timer over the picture's sprite, drawn the right way up and centred.
CCProgressTimer* timerOver(CCRenderTexture* texture, CCProgressTimerType type) {
    // A missing picture travels up as a null timer, which onEnter takes as the signal to hand over
    // at once.
    if (texture == nullptr) return nullptr;
    CCProgressTimer* node = CCProgressTimer::create(texture->getSprite());
    if (node == nullptr) return nullptr;
    // The picture's rows are stored bottom up.
    if (node->getSprite() != nullptr) node->getSprite()->setFlipY(true);
    node->setType(type);
    return node;
}

// Expects a non-null node, which both callers check first. The percentage they pass equals the
// m_fFrom of their transition, so the timer already shows the starting state before its action's
// first step.
CCProgressTimer* placed(CCProgressTimer* node, float percentage) {
    node->setPercentage(percentage);
    const CCSize s = winSize();
    node->setPosition(CCPoint(s.width / 2, s.height / 2));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return node;
}

CCProgressTimer* barOver(CCRenderTexture* texture, const CCPoint& midpoint, const CCPoint& rate, float percentage) {
    CCProgressTimer* node = timerOver(texture, kCCProgressTimerTypeBar);
    if (node == nullptr) return nullptr;
    node->setMidpoint(midpoint);
    // The rate says how far each axis follows the percentage: 1 follows it fully, 0 keeps that
    // axis at full extent.
    node->setBarChangeRate(rate);
    return placed(node, percentage);
}

CCProgressTimer* radialOver(CCRenderTexture* texture, bool reverse) {
    CCProgressTimer* node = timerOver(texture, kCCProgressTimerTypeRadial);
    if (node == nullptr) return nullptr;
    // This flag is the sole difference between the two radial kinds.
    node->setReverseDirection(reverse);
    return placed(node, 100);
}

}  // namespace

// CCTransitionProgress

CCTransitionProgress::CCTransitionProgress() : m_fTo(0), m_fFrom(0), m_pSceneToBeModified(nullptr) {}

CCTransitionProgress* CCTransitionProgress::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgress>(t, scene);
}

void CCTransitionProgress::sceneOrder() { m_bIsInSceneOnTop = false; }

// Runs after the base has entered, since it reads the scene pointers. An override has to set all
// three fields, as onEnter uses each of them.
void CCTransitionProgress::setupTransition() {
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

// Null makes onEnter finish immediately, so a subclass must override this to show an effect.
CCProgressTimer* CCTransitionProgress::progressTimerNodeWithRenderTexture(CCRenderTexture*) { return nullptr; }

void CCTransitionProgress::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    setupTransition();

    const CCSize s = winSize();
    CCRenderTexture* texture = createWindowTexture();
    if (texture != nullptr) {
        texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
        texture->setPosition(CCPoint(s.width / 2, s.height / 2));
        texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // Depth and stencil too, as the screen's are each frame.
        texture->beginWithClear(0, 0, 0, 1, 1, 0);
        // Drawn once between begin and end, so the picture is frozen: later changes in the scene
        // do not appear in it.
        m_pSceneToBeModified->visit();
        texture->end();
    }

    // This must follow the visit, because a hidden node draws nothing and the picture would come
    // out empty. With the out scene hidden, its picture covers the in scene. When the in scene is
    // the one pictured, the out scene stays visible beneath the growing picture.
    if (m_pSceneToBeModified == m_pOutScene) hideOutShowIn();

    CCProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
    if (node == nullptr) {
        // Nothing to run the progress on (the plain base, or no picture): hand
        // over at once rather than never, which would also leave touches off.
        hideOutShowIn();
        finish();
        return;
    }
    // The action is attached before the node joins the running transition and stays paused until
    // addChild makes the node enter. Finish comes second in the sequence, so the scenes are handed
    // over only once the timer has reached m_fTo.
    node->runAction(CCSequence::create(CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
                                       CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                       nullptr));
    addChild(node, 2, kCCTransitionProgressNodeTag);
}

void CCTransitionProgress::onExit() {
    // Removal with cleanup also stops the node's sequence, whose callback targets this transition.
    removeChildByTag(kCCTransitionProgressNodeTag, true);
    CCTransitionScene::onExit();
}

// The kinds

CCTransitionProgressRadialCCW* CCTransitionProgressRadialCCW::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressRadialCCW>(t, scene);
}

CCProgressTimer* CCTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    return radialOver(texture, false);
}

CCTransitionProgressRadialCW* CCTransitionProgressRadialCW::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressRadialCW>(t, scene);
}

CCProgressTimer* CCTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    return radialOver(texture, true);
}

CCTransitionProgressHorizontal* CCTransitionProgressHorizontal::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressHorizontal>(t, scene);
}

CCProgressTimer* CCTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    // Only the width changes, measured from the right: at 25 percent the right-hand quarter is
    // left at full height.
    return barOver(texture, CCPoint(1, 0), CCPoint(1, 0), 100);
}

CCTransitionProgressVertical* CCTransitionProgressVertical::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressVertical>(t, scene);
}

CCProgressTimer* CCTransitionProgressVertical::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    // Only the height changes: at 25 percent a full-width strip a quarter as high is left.
    return barOver(texture, CCPoint(0, 0), CCPoint(0, 1), 100);
}

CCTransitionProgressInOut* CCTransitionProgressInOut::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressInOut>(t, scene);
}

// The mirror of the base set-up: the in scene is pictured and grows from nothing, so onEnter
// leaves the out scene showing.
void CCTransitionProgressInOut::setupTransition() {
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCProgressTimer* CCTransitionProgressInOut::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    // Both axes follow the percentage about the centre, so at 50 percent the rectangle has half
    // the width and half the height, a quarter of the area. The starting 0 matches m_fFrom above.
    return barOver(texture, CCPoint(0.5f, 0.5f), CCPoint(1, 1), 0);
}

CCTransitionProgressOutIn* CCTransitionProgressOutIn::create(float t, CCScene* scene) {
    return createProgress<CCTransitionProgressOutIn>(t, scene);
}

CCProgressTimer* CCTransitionProgressOutIn::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    // The same centred rectangle as the in-out kind, but starting full and using the base's range
    // of 100 to 0.
    return barOver(texture, CCPoint(0.5f, 0.5f), CCPoint(1, 1), 100);
}
