/*
 * Plays a named movement on an armature by starting one tween per bone that has a track, then
 * stepping its own clock and those tweens each frame. The clock's progress drives updateHandler,
 * which moves from the lead-in to the single or looping phase and reports start, loop and
 * completion to a listener and a script handler. Those handlers may start another movement, remove
 * bones or rebuild the armature in the middle of a step. For that reason the tween list is
 * replaced rather than edited, and the walks hold references and check whether they are still
 * current.
 */
#include "armature/animation/CCArmatureAnimation.h"

#include <cmath>

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "support/ccLogOnce.h"

namespace {
// A track with a delay passes its first key frames as it starts, firing
// their events: a handler that starts such a movement again from them would
// start it without end.
const int kMaxNestedPlays = 8;

// Calls pass on each bone's tween and on the animation of each bone's child
// armature: what the armature's animation is set to, they follow.
template <class Pass>
void passToBones(CCArmature* armature, Pass pass) {
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(armature->getBoneDic(), element) {
        CCBone* bone = static_cast<CCBone*>(element->getObject());
        pass(bone->getTween());
        // Only the direct child armature is reached here; whether deeper ones follow depends on
        // the setter that is called on its animation.
        if (bone->getChildArmature() != nullptr) pass(bone->getChildArmature()->getAnimation());
    }
}

}  // namespace

CCArmatureAnimation* CCArmatureAnimation::create(CCArmature* armature) {
    CCArmatureAnimation* animation = new CCArmatureAnimation();
    return autoreleasedOrDeleted(animation, animation->init(armature));
}

CCArmatureAnimation::CCArmatureAnimation()
    : m_pAnimationData(nullptr),
      m_fSpeedScale(1),
      m_pMovementData(nullptr),
      m_pArmature(nullptr),
      m_pTweenList(nullptr),
      m_nScriptHandler(0),
      m_bScriptHandlerArmed(false),
      m_sMovementEventCallFunc(nullptr),
      m_sFrameEventCallFunc(nullptr),
      m_sMovementEventTarget(nullptr),
      m_sFrameEventTarget(nullptr),
      m_iPlayDepth(0),
      m_uPlayCount(0) {}

CCArmatureAnimation::~CCArmatureAnimation() {
    // The armature lists its animations without retaining them, so this one has to leave that list
    // before it is freed.
    if (m_pArmature != nullptr) m_pArmature->unbindAnimation(this);
    CC_SAFE_RELEASE(m_pTweenList);
    CC_SAFE_RELEASE(m_pAnimationData);
    CC_SAFE_RELEASE(m_sMovementEventTarget);
    CC_SAFE_RELEASE(m_sFrameEventTarget);
    releaseScriptHandler();
}

bool CCArmatureAnimation::init(CCArmature* armature) {
    // Everything here walks the armature's bones: there is nothing to play without one.
    if (armature == nullptr) return false;
    // Binding again to the same armature adds no second entry to its list, and moving to another
    // one leaves the first list before joining the next.
    if (armature != m_pArmature) {
        if (m_pArmature != nullptr) m_pArmature->unbindAnimation(this);
        m_pArmature = armature;
        m_pArmature->m_boundAnimations.push_back(this);
    }
    // The tweens of the movement played so far are no longer stepped here.
    replaceTweenList(nullptr);
    return true;
}

// With the pointer cleared, play and update return early and the destructor does not call into an
// armature that no longer exists.
void CCArmatureAnimation::armatureGone() {
    m_pArmature = nullptr;
    replaceTweenList(nullptr);
}

// Installs a new array holding a copy of the given tweens, or none for null. The old array is
// never emptied, so an update that is walking it keeps a stable list. The copy is made before the
// release because the argument may be the current list itself.
void CCArmatureAnimation::replaceTweenList(CCArray* from) {
    CCArray* list = new CCArray();
    if (from != nullptr) {
        list->initWithArray(from);
    } else {
        list->init();
    }
    CC_SAFE_RELEASE(m_pTweenList);
    m_pTweenList = list;
}

void CCArmatureAnimation::removeTween(CCTween* tween) {
    if (m_pTweenList == nullptr || m_pTweenList->indexOfObject(tween) == CC_INVALID_INDEX) return;
    // Copied even for one removal: the walk in update notices that the list has changed and then
    // skips the tween that is gone.
    replaceTweenList(m_pTweenList);
    m_pTweenList->removeObject(tween);
}

void CCArmatureAnimation::setAnimationData(CCAnimationData* data) {
    if (data == m_pAnimationData) return;
    CC_SAFE_RETAIN(data);
    CC_SAFE_RELEASE(m_pAnimationData);
    m_pAnimationData = data;
}

// The tweens keep clocks of their own, so each is paused along with the animation's.
void CCArmatureAnimation::pause() {
    CCObject* object = nullptr;
    if (m_pTweenList != nullptr) CCARRAY_FOREACH(m_pTweenList, object) { static_cast<CCTween*>(object)->pause(); }
    CCProcessBase::pause();
}

void CCArmatureAnimation::resume() {
    CCObject* object = nullptr;
    if (m_pTweenList != nullptr) CCARRAY_FOREACH(m_pTweenList, object) { static_cast<CCTween*>(object)->resume(); }
    CCProcessBase::resume();
}

void CCArmatureAnimation::stop() {
    if (m_pTweenList != nullptr) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pTweenList, object) { static_cast<CCTween*>(object)->stop(); }
        // After a stop there is nothing left to step, so resume alone does not bring the tweens
        // back; play has to fill the list again.
        replaceTweenList(nullptr);
    }
    CCProcessBase::stop();
}

void CCArmatureAnimation::setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
float CCArmatureAnimation::getAnimationScale() { return getSpeedScale(); }
float CCArmatureAnimation::getSpeedScale() { return m_fSpeedScale; }

void CCArmatureAnimation::setSpeedScale(float speedScale) {
    // NaN differs from every value, itself included, so it gets past this test and is caught by
    // the next one.
    if (speedScale == m_fSpeedScale) return;
    // A script's 1e39 arrives as an endless float and 0/0 as NaN: neither is
    // a speed the clocks can count at.
    if (!std::isfinite(speedScale)) {
        CCLog("armature %s: speed scale %g is not a finite number, kept %g",
              m_pArmature != nullptr ? ccTextForLog(m_pArmature->getName()).c_str() : "(none)",
              static_cast<double>(speedScale),
              static_cast<double>(m_fSpeedScale));
        return;
    }
    m_fSpeedScale = speedScale;
    // The movement's own scale multiplies the requested speed: a speed of 2 on a movement of scale
    // 0.5 runs at 1. Before the first play there is no movement and the speed stands alone.
    m_fProcessScale = m_pMovementData == nullptr ? m_fSpeedScale : m_fSpeedScale * m_pMovementData->scale;
    if (m_pArmature == nullptr) return;
    passToBones(m_pArmature, [this](auto* follower) { follower->setProcessScale(m_fProcessScale); });
}

void CCArmatureAnimation::setAnimationInternal(float animationInternal) {
    if (animationInternal == m_fAnimationInternal) return;
    // The clocks step by dt over the interval: on NaN, an endless interval,
    // zero or less, none of them would ever step again.
    if (!(animationInternal > 0) || std::isinf(animationInternal)) {
        CCLog("armature %s: frame interval %g is no number of seconds a frame can last, kept %g",
              m_pArmature != nullptr ? ccTextForLog(m_pArmature->getName()).c_str() : "(none)",
              static_cast<double>(animationInternal), static_cast<double>(m_fAnimationInternal));
        return;
    }
    m_fAnimationInternal = animationInternal;
    if (m_pArmature == nullptr) return;
    // For a child armature this calls the same setter, which passes the interval on to its own
    // bones, so it reaches every nesting depth until an animation already has the value.
    passToBones(m_pArmature, [this](auto* follower) { follower->setAnimationInternal(m_fAnimationInternal); });
}

// Resolves the defaults, sets up the animation's clock, then starts a track on each bone. A
// missing armature, an unknown name or too deep a nesting returns before any state changes, so the
// movement already playing goes on.
void CCArmatureAnimation::play(const char* animationName, int durationTo, int durationTween, int loop,
                               int tweenEasing) {
    if (m_pArmature == nullptr) {
        CCLog("armature animation: not initialised with an armature, nothing to play");
        return;
    }
    CCMovementData* movement = nullptr;
    if (m_pAnimationData != nullptr && animationName != nullptr) {
        movement = m_pAnimationData->getMovement(animationName);
    }
    if (movement == nullptr) {
        CCLog("armature %s: no movement named \"%s\"", ccTextForLog(m_pArmature->getName()).c_str(),
              animationName != nullptr ? ccTextForLog(animationName).c_str() : "(null)");
        return;
    }
    // The depth counts the plays still inside the bone walk below. At 8 the next one is refused,
    // which ends a chain of handlers that keep starting movements.
    if (m_iPlayDepth >= kMaxNestedPlays) {
        CCLogOnce("armature %s: movement \"%s\" started from the frame events of movements being started, %d deep; "
              "not played",
              m_pArmature->getName().c_str(), animationName, m_iPlayDepth);
        return;
    }
    m_pMovementData = movement;
    m_iRawDuration = m_pMovementData->duration;
    m_strMovementID = animationName;
    m_fProcessScale = m_fSpeedScale * m_pMovementData->scale;

    durationTo = durationTo == -1 ? m_pMovementData->durationTo : durationTo;
    // The -1 has to be resolved before the 0. For a movement of duration 30 whose durationTween is
    // 0, passing -1 first yields 0 and then 30; an explicit 0 also yields 30.
    durationTween = durationTween == -1 ? m_pMovementData->durationTween : durationTween;
    durationTween = durationTween == 0 ? m_pMovementData->duration : durationTween;
    tweenEasing = tweenEasing == kCCArmatureEasingNone ? m_pMovementData->tweenEasing : tweenEasing;
    // A negative loop takes the movement's own setting, 0 plays once and a positive value loops.
    loop = loop < 0 ? (m_pMovementData->loop ? 1 : 0) : loop;

    // The loop type and durations below are set after this call, so they stand over what the base
    // class chose.
    CCProcessBase::play(nullptr, durationTo, durationTween, loop, tweenEasing);

    // A movement without duration goes straight to completion, with no START event. Otherwise a
    // one-shot of 30 frames gets a raw duration of 29, while a loop keeps 30.
    if (m_iRawDuration == 0) {
        m_eLoopType = kCCArmatureSingleFrame;
    } else {
        if (loop != 0) {
            m_eLoopType = kCCArmatureAnimationToLoop;
        } else {
            m_eLoopType = kCCArmatureToSingle;
            m_iRawDuration--;
        }
        m_iDurationTween = durationTween;
    }

    // If an update is walking the old list, its remaining tweens are skipped, except those that
    // are started again below.
    replaceTweenList(nullptr);
    // Starting a tween fires frame events, whose handlers may start another
    // movement, remove bones or build the armature again: walk a copy of the
    // bones, skip those that left, and stop once a later play took over.
    retain();
    ++m_iPlayDepth;
    // Tells this play from later ones. If this is play 5 and a handler starts play 6, the counter
    // no longer matches and the walk for 5 ends at the next bone, leaving the bones to the newer
    // movement.
    const unsigned int playCount = ++m_uPlayCount;
    CCArray* bones = new CCArray();
    bones->init();
    CCDictElement* element = nullptr;
    // The array retains the bones, so one removed by a handler stays alive until the walk is done.
    CCDICT_FOREACH(m_pArmature->getBoneDic(), element) { bones->addObject(element->getObject()); }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(bones, object) {
        if (m_uPlayCount != playCount || m_pArmature == nullptr) break;
        CCBone* bone = static_cast<CCBone*>(object);
        // A bone that a handler removed or moved to another armature is no longer this movement's
        // to start.
        if (bone->getArmature() != m_pArmature) continue;
        CCMovementBoneData* track = m_pMovementData->getMovementBone(bone->getName().c_str());
        CCTween* tween = bone->getTween();
        // A track without key frames counts as no track at all.
        if (track != nullptr && track->frames.count() > 0) {
            // Added before it is played: play may fire events that replace the list, and a tween
            // added afterwards would land in the list of the newer movement.
            m_pTweenList->addObject(tween);
            // Every track takes the length of the whole movement, so the bones end or loop
            // together.
            track->duration = static_cast<float>(m_pMovementData->duration);
            tween->play(track, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(m_fProcessScale);
            tween->setAnimationInternal(m_fAnimationInternal);
            // A nested armature follows the speed and frame interval of its host; the movement it
            // plays is its own.
            if (bone->getChildArmature() != nullptr) {
                bone->getChildArmature()->getAnimation()->setProcessScale(m_fProcessScale);
                bone->getChildArmature()->getAnimation()->setAnimationInternal(m_fAnimationInternal);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->switchDisplay(-1, false);
            tween->stop();
        }
    }
    bones->release();
    --m_iPlayDepth;
    // This may drop the last reference, so no member can be touched after it.
    release();
}

void CCArmatureAnimation::playByIndex(int animationIndex, int durationTo, int durationTween, int loop,
                                      int tweenEasing) {
    if (m_pArmature == nullptr) {
        CCLog("armature animation: not initialised with an armature, nothing to play");
        return;
    }
    if (m_pAnimationData == nullptr || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= m_pAnimationData->movementNames.size()) {
        CCLog("armature %s: no movement at index %d", ccTextForLog(m_pArmature->getName()).c_str(), animationIndex);
        return;
    }
    // A copy, so that the name does not depend on the animation data while handlers run inside
    // play.
    const std::string name = m_pAnimationData->movementNames[static_cast<size_t>(animationIndex)];
    play(name.c_str(), durationTo, durationTween, loop, tweenEasing);
}

int CCArmatureAnimation::getMovementCount() {
    return m_pAnimationData != nullptr ? m_pAnimationData->getMovementCount() : 0;
}

std::string CCArmatureAnimation::getCurrentMovementID() {
    // Already empty inside a COMPLETE listener, because the flag is set before the event is sent;
    // the listener gets the name as its argument instead.
    if (m_bIsComplete) return "";
    return m_strMovementID;
}

void CCArmatureAnimation::update(float dt) {
    if (m_pArmature == nullptr) return;
    // A handler may build the armature again, which lets this animation go.
    retain();
    // The clock runs first and the list is read after it, so a movement started by a movement
    // event here has its tweens stepped in this same frame.
    CCProcessBase::update(dt);
    // A movement or frame event handler may start another movement or remove
    // bones, which puts a new list in place: walk the one this step started
    // with, skip what left the list meanwhile, and keep the bone of the tween
    // being stepped alive until its step ends.
    CCArray* tweens = m_pTweenList;
    // Not null here: a set armature means init ran, and init puts a list in place.
    tweens->retain();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(tweens, object) {
        CCTween* tween = static_cast<CCTween*>(object);
        // The search is needed only once the list was replaced. A tween found in both lists is
        // still stepped, while one that is only in the new list waits for the next update.
        if (tweens != m_pTweenList && m_pTweenList->indexOfObject(tween) == CC_INVALID_INDEX) continue;
        CCBone* bone = tween->getBone();
        CC_SAFE_RETAIN(bone);
        tween->update(dt);
        CC_SAFE_RELEASE(bone);
    }
    tweens->release();
    release();
}

void CCArmatureAnimation::dispatchMovementEvent(MovementEventType type) {
    if (m_sMovementEventTarget != nullptr && m_sMovementEventCallFunc != nullptr) {
        // Held through its call: a listener may unsubscribe itself, letting
        // go of the last reference to it while it runs. The name is a copy:
        // a listener that starts another movement replaces the one kept here.
        CCObject* target = m_sMovementEventTarget;
        const std::string movementID = m_strMovementID;
        target->retain();
        (target->*m_sMovementEventCallFunc)(m_pArmature, type, movementID.c_str());
        target->release();
    }
}

// Does nothing until the current phase has run its full length, then moves to the next phase or
// reports the end of the movement.
void CCArmatureAnimation::updateHandler() {
    if (m_fCurrentPercent < 1) return;
    switch (m_eLoopType) {
        case kCCArmatureToSingle:
            m_eLoopType = kCCArmatureSingle;
            // Carries the overshoot of the lead-in into the movement. At 1.25 of an 8 frame
            // lead-in, 2 frames are left over, and for a movement of 20 frames the percent becomes
            // 0.1. If the leftover already covers the movement, START is not sent and the next
            // call completes it.
            m_fCurrentFrame = (m_fCurrentPercent - 1) * m_iNextFrameIndex;
            m_fCurrentPercent = m_fCurrentFrame / m_iDurationTween;
            if (m_fCurrentPercent < 1) {
                m_iNextFrameIndex = m_iDurationTween;
                dispatchMovementEvent(START);
            }
            break;
        case kCCArmatureAnimationToLoop:
            m_eLoopType = kCCArmatureAnimationLoop;
            m_fCurrentPercent = std::fmod(m_fCurrentPercent, 1.0f);
            // A lead-in of zero frames is handled apart because fmod by zero gives NaN.
            m_fCurrentFrame = m_iNextFrameIndex == 0
                                  ? 0
                                  : std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            // Kept at 1 or more, since the looping phase divides by it on every round.
            m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
            dispatchMovementEvent(START);
            break;
        case kCCArmatureSingle:
        case kCCArmatureSingleFrame:
            m_fCurrentPercent = 1;
            // Both flags are set before the event, so that a listener starting another movement
            // does not have its state overwritten afterwards.
            m_bIsComplete = true;
            m_bIsPlaying = false;
            dispatchMovementEvent(COMPLETE);
            executeLuaFunc();
            break;
        default:
            // Keeps the surplus of the finished round: frame 21 of a 20 frame loop goes on from
            // frame 1.
            m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            dispatchMovementEvent(LOOP_COMPLETE);
            // The script handler is disarmed by its first call, so later rounds reach only the
            // native listener unless it is bound again.
            executeLuaFunc();
            break;
    }
}

// The target is retained until it is replaced or the animation goes; null unsubscribes it. The
// same target with another function only swaps the function.
void CCArmatureAnimation::setMovementEventCallFunc(CCObject* target, SEL_MovementEventCallFunc callFunc) {
    if (target != m_sMovementEventTarget) {
        CC_SAFE_RETAIN(target);
        CC_SAFE_RELEASE(m_sMovementEventTarget);
        m_sMovementEventTarget = target;
    }
    m_sMovementEventCallFunc = callFunc;
}

void CCArmatureAnimation::setFrameEventCallFunc(CCObject* target, SEL_FrameEventCallFunc callFunc) {
    if (target != m_sFrameEventTarget) {
        CC_SAFE_RETAIN(target);
        CC_SAFE_RELEASE(m_sFrameEventTarget);
        m_sFrameEventTarget = target;
    }
    m_sFrameEventCallFunc = callFunc;
}

void CCArmatureAnimation::dispatchFrameEvent(CCBone* bone, const char* frameEventName, int originFrameIndex,
                                             int currentFrameIndex) {
    if (m_sFrameEventTarget != nullptr && m_sFrameEventCallFunc != nullptr) {
        // Held through its call, as a movement listener is.
        CCObject* target = m_sFrameEventTarget;
        target->retain();
        (target->*m_sFrameEventCallFunc)(bone, frameEventName, originFrameIndex, currentFrameIndex);
        target->release();
    }
}

void CCArmatureAnimation::releaseScriptHandler() {
    if (m_nScriptHandler != 0) {
        // Without a script engine the number is simply forgotten. Zero stands for no handler.
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) engine->removeScriptHandler(m_nScriptHandler);
        m_nScriptHandler = 0;
    }
    m_bScriptHandlerArmed = false;
}

void CCArmatureAnimation::bindingMovementFunc(int handler) {
    // Binding the same handler again must not remove it from the engine; it only arms it for one
    // more call.
    if (handler != m_nScriptHandler) releaseScriptHandler();
    m_nScriptHandler = handler;
    m_bScriptHandlerArmed = handler != 0;
}

void CCArmatureAnimation::executeLuaFunc() {
    if (!m_bScriptHandlerArmed) return;
    // Disarmed before the call, so a handler that binds itself or another one while it runs stays
    // armed for the next event.
    m_bScriptHandlerArmed = false;
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine == nullptr) return;
    CCArray* noArgs = CCArray::create();
    engine->executeEventWithArgs(m_nScriptHandler, noArgs);
}
