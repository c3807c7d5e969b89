/*
 * Poses a bone by keeping a start frame, m_pFrom, and a change, m_pBetween, and writing start plus
 * percent times change into the bone's tween data. play picks a track and sets up a lead-in
 * towards its start; after that the base class clock calls updateHandler, which moves from the
 * lead-in to the track phase. In the track phase updateFrameData turns the percent into a played
 * time, finds the key frames around it, and passes them to setBetween, which refills the pair and
 * applies the key frame's display, order and blend type. init must run before play, since it
 * creates the pair and fetches the tween data. Frame event handlers run in the middle of this path
 * and may call play or stop again, so the restart counter is compared around them.
 */
#include "armature/animation/CCTween.h"

#include <cmath>

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/utils/ArmatureNumbers.h"
#include "armature/utils/CCEasing.h"
#include "base/CCCreateHelpers.h"

namespace {
const double kHalfPi = 1.5707963267948966;
}

CCTween* CCTween::create(CCBone* bone) {
    CCTween* tween = new CCTween();
    return autoreleasedOrDeleted(tween, tween->init(bone));
}

CCTween::CCTween()
    : m_pMovementBoneData(nullptr),
      m_pTweenData(nullptr),
      m_pFrom(nullptr),
      m_pBetween(nullptr),
      m_pBone(nullptr),
      m_eFrameTweenEasing(0),
      m_iBetweenDuration(0),
      m_iTotalDuration(0),
      m_iFromIndex(0),
      m_iToIndex(0),
      m_pAnimation(nullptr),
      m_uRestartCount(0) {}

CCTween::~CCTween() {
    delete m_pFrom;
    delete m_pBetween;
}

// The bone must not be null. It is kept as a plain pointer, as are its tween data and the
// animation; the two frames created here belong to the tween. Deleting the old pair first lets
// init run again. A bone without an armature leaves m_pAnimation null, and no frame events are
// sent until setAnimation supplies one.
bool CCTween::init(CCBone* bone) {
    delete m_pFrom;
    delete m_pBetween;
    m_pFrom = new CCFrameData();
    m_pBetween = new CCFrameData();
    m_pBone = bone;
    m_pTweenData = m_pBone->getTweenData();
    m_pTweenData->displayIndex = -1;
    m_pAnimation = m_pBone->getArmature() != nullptr ? m_pBone->getArmature()->getAnimation() : nullptr;
    return true;
}

// The track must not be null and needs a first key frame, as both are read unchecked.
void CCTween::play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                   int tweenEasing) {
    ++m_uRestartCount;
    CCProcessBase::play(nullptr, durationTo, durationTween, loop, tweenEasing);
    m_eLoopType = loop != 0 ? kCCArmatureTweenToLoop : kCCArmatureToSingle;
    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iFromIndex = m_iToIndex = 0;

    // Compared before the member is overwritten on the next line, otherwise the track would always
    // look unchanged.
    const bool difMovement = movementBoneData != m_pMovementBoneData;
    m_pMovementBoneData = movementBoneData;
    m_iRawDuration = armature_numbers::toInt(m_pMovementBoneData->duration);

    CCFrameData* nextKeyFrame = m_pMovementBoneData->getFrame(0);
    // Taking over the first key frame's display index gives both ends of the lead-in the same
    // index, so setBetween blends from the present pose instead of treating one end as having no
    // display. It also makes arriveKeyFrame show the new display when the lead-in starts.
    m_pTweenData->displayIndex = nextKeyFrame->displayIndex;
    // The bone folds its rest values into its world values only, so the tween
    // data already holds values relative to the bone data: nothing to undo here.

    const int frameCount = static_cast<int>(m_pMovementBoneData->frames.count());
    if (m_iRawDuration == 0) {
        m_eLoopType = kCCArmatureSingleFrame;
        if (durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(m_pTweenData, nextKeyFrame);
        }
        m_eFrameTweenEasing = 0;
    } else if (frameCount > 1) {
        // The base play does not store durationTween, so the track phase length is set here,
        // stretched by the track's scale: 40 frames at scale 1.5 give 60.
        m_iDurationTween = armature_numbers::toInt(static_cast<double>(durationTween) * m_pMovementBoneData->scale);
        if (loop != 0 && m_pMovementBoneData->delay != 0) {
            // A delayed loop enters its track part-way, so the lead-in aims at the pose found
            // there. The inner call computes that pose in m_pBetween, and setBetween then takes it
            // as the target.
            setBetween(m_pTweenData, tweenNodeTo(updateFrameData(1 - m_pMovementBoneData->delay), m_pBetween));
        } else if (!difMovement || durationTo == 0) {
            // A replayed track, or a lead-in of no frames, starts directly on the first key frame.
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(m_pTweenData, nextKeyFrame);
        }
    }
    tweenNodeTo(0);
}

void CCTween::stop() {
    ++m_uRestartCount;
    CCProcessBase::stop();
}

void CCTween::updateHandler() {
    if (m_fCurrentPercent >= 1) {
        switch (m_eLoopType) {
            case kCCArmatureToSingle: {
                m_eLoopType = kCCArmatureSingle;
                // Carries the frames beyond the lead-in into the track. With a lead-in of 5
                // frames, a percent of 1.2 and a track of 10 frames, 0.2 * 5 / 10 gives 0.1, which
                // is frame 1. A track phase shorter than one frame completes at once.
                m_fCurrentPercent = m_iDurationTween >= 1
                                        ? (m_fCurrentPercent - 1) * m_iNextFrameIndex / m_iDurationTween
                                        : 1;
                if (m_fCurrentPercent < 1) {
                    m_iNextFrameIndex = m_iDurationTween;
                    m_fCurrentFrame = m_fCurrentPercent * m_iNextFrameIndex;
                    // An empty span at time zero contains no played time, so the next
                    // updateFrameData searches again from the first key frame.
                    m_iTotalDuration = m_iBetweenDuration = m_iFromIndex = m_iToIndex = 0;
                    break;
                }
                m_fCurrentPercent = 1;
                m_bIsComplete = true;
                m_bIsPlaying = false;
                break;
            }
            case kCCArmatureSingle:
            case kCCArmatureSingleFrame:
                m_fCurrentPercent = 1;
                m_bIsComplete = true;
                m_bIsPlaying = false;
                break;
            case kCCArmatureTweenToLoop:
                m_eLoopType = kCCArmatureTweenLoop;
                m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
                if (m_pMovementBoneData->delay != 0) {
                    // With a delay of 0.25 and 40 frames, the loop begins at frame 30, percent
                    // 0.75.
                    m_fCurrentFrame = (1 - m_pMovementBoneData->delay) * m_iNextFrameIndex;
                    m_fCurrentPercent = m_fCurrentFrame / m_iNextFrameIndex;
                } else {
                    m_fCurrentPercent = 0;
                    m_fCurrentFrame = 0;
                }
                m_iTotalDuration = m_iBetweenDuration = m_iFromIndex = m_iToIndex = 0;
                break;
            default:
                // The percent is left at 1 or above here, so a track without delay is sampled at
                // or past its raw duration in the frame that ends a round.
                m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
                m_iTotalDuration = m_iBetweenDuration = m_iFromIndex = m_iToIndex = 0;
                break;
        }
    }

    // Negative loop types are the lead-in phases, which slow down towards their end: 0.5 becomes
    // about 0.71. The frame counter is untouched, so the next update starts from the unbent value.
    if (m_fCurrentPercent < 1 && m_eLoopType < kCCArmatureAnimationLoop) {
        m_fCurrentPercent = static_cast<float>(std::sin(m_fCurrentPercent * kHalfPi));
    }
    float percent = m_fCurrentPercent;
    if (m_eLoopType >= kCCArmatureAnimationLoop) percent = updateFrameData(percent);
    // A key frame without easing leaves the tween data as setBetween left it.
    if (m_eFrameTweenEasing != kCCArmatureEasingNone) tweenNodeTo(percent);
}

void CCTween::setBetween(CCFrameData* from, CCFrameData* to, bool limit) {
    // When just one end has a display, the pose is taken from that end, since there is nothing
    // visible to blend with on the other.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_pFrom->copyFrom(to);
        m_pBetween->setDifference(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_pFrom->copyFrom(from);
        m_pBetween->setDifference(to, to, limit);
    } else {
        m_pFrom->copyFrom(from);
        m_pBetween->setDifference(from, to, limit);
    }
    // tweenNodeTo writes nothing for a start frame that does not tween, so its values are copied
    // whole here. The flag is then set back because play passes the tween data as a start frame,
    // and a false flag would block that lead-in.
    if (!from->tweenFrame) {
        m_pTweenData->copyFrom(from);
        m_pTweenData->tweenFrame = true;
    }
    arriveKeyFrame(from);
}

void CCTween::arriveKeyFrame(CCFrameData* keyFrameData) {
    if (keyFrameData == nullptr) return;
    CCDisplayManager* displayManager = m_pBone->getDisplayManager();
    // A forced display outranks the key frames' choice.
    if (!displayManager->isDisplayForced()) displayManager->switchDisplay(keyFrameData->displayIndex, false);

    m_pTweenData->zOrder = keyFrameData->zOrder;
    m_pBone->refreshZOrder();
    m_pBone->setBlendType(keyFrameData->blendType);

    CCArmature* childArmature = m_pBone->getChildArmature();
    if (childArmature != nullptr && !keyFrameData->movementName.empty()) {
        childArmature->getAnimation()->play(keyFrameData->movementName.c_str(), -1, -1, -1,
                                            kCCArmatureEasingNone);
    }
}

CCFrameData* CCTween::tweenNodeTo(float percent, CCFrameData* node) {
    if (node == nullptr) node = m_pTweenData;
    // The node stays unwritten in this case, so callers that need the pose must use the returned
    // frame.
    if (!m_pFrom->tweenFrame) return m_pFrom;
    node->x = m_pFrom->x + percent * m_pBetween->x;
    node->y = m_pFrom->y + percent * m_pBetween->y;
    node->scaleX = m_pFrom->scaleX + percent * m_pBetween->scaleX;
    node->scaleY = m_pFrom->scaleY + percent * m_pBetween->scaleY;
    node->skewX = m_pFrom->skewX + percent * m_pBetween->skewX;
    node->skewY = m_pFrom->skewY + percent * m_pBetween->skewY;
    m_pBone->setTransformDirty(true);
    if (m_pBetween->hasColor) tweenColorTo(percent, node);
    return node;
}

void CCTween::tweenColorTo(float percent, CCFrameData* node) {
    // The casts drop the fraction: 100 plus half of 55 is 127.5 and is stored as 127.
    node->a = static_cast<int>(m_pFrom->a + percent * m_pBetween->a);
    node->r = static_cast<int>(m_pFrom->r + percent * m_pBetween->r);
    node->g = static_cast<int>(m_pFrom->g + percent * m_pBetween->g);
    node->b = static_cast<int>(m_pFrom->b + percent * m_pBetween->b);
    m_pBone->refreshDisplayColor();
}

float CCTween::updateFrameData(float currentPercent) {
    if (currentPercent > 1 && m_pMovementBoneData->delay != 0) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }
    const float playedTime = m_iRawDuration * currentPercent;

    CCArray& frames = m_pMovementBoneData->frames;
    const int length = static_cast<int>(frames.count());
    // The last span found is reused while the played time stays inside it, so events and display
    // changes happen on entering a span, not on every update. The start is inclusive and the end
    // exclusive.
    if (playedTime < m_iTotalDuration || playedTime >= m_iTotalDuration + m_iBetweenDuration) {
        CCFrameData* first = static_cast<CCFrameData*>(frames.objectAtIndex(0));
        CCFrameData* last = static_cast<CCFrameData*>(frames.objectAtIndex(length - 1));
        if (playedTime < first->frameIndex) {
            setBetween(first, first);
            return currentPercent;
        }
        if (playedTime >= last->frameIndex) {
            setBetween(last, last);
            return currentPercent;
        }

        CCFrameData* from = nullptr;
        CCFrameData* to = nullptr;
        // One pass over the key frames at most: frame positions that are out of
        // order or repeated (hostile data) cannot keep the search going for ever.
        for (int step = 0; step < length; ++step) {
            // m_iFromIndex ends up on the far key frame, where the next search resumes. After a
            // reset, with keys at 0, 10, 20 and 30 and a played time of 25, the search visits 0,
            // 10 and 20, sending the events of all three, so a long step does not lose the ones it
            // passes.
            from = static_cast<CCFrameData*>(frames.objectAtIndex(m_iFromIndex));
            m_iTotalDuration = from->frameIndex;
            if (++m_iToIndex >= length) m_iToIndex = 0;
            m_iFromIndex = m_iToIndex;
            to = static_cast<CCFrameData*>(frames.objectAtIndex(m_iToIndex));
            if (!from->eventName.empty() && m_pAnimation != nullptr) {
                const unsigned int restarts = m_uRestartCount;
                m_pAnimation->dispatchFrameEvent(m_pBone, from->eventName.c_str(), from->frameIndex,
                                                 static_cast<int>(playedTime));
                // The handler started a movement on this bone (this one again or
                // another) or stopped it, as a movement without the bone does:
                // that set the tween up, and the key frames of the movement left
                // behind must not be blended in, nor their displays shown, over it.
                if (m_uRestartCount != restarts) return 0;
            }
            if (playedTime == from->frameIndex) break;
            if (!(playedTime < from->frameIndex || playedTime >= to->frameIndex)) break;
        }
        // Subtracting in long long keeps extreme frame positions from overflowing int.
        m_iBetweenDuration = armature_numbers::clampInt(static_cast<long long>(to->frameIndex) - from->frameIndex,
                                                        INT_MIN, INT_MAX);
        m_eFrameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // Keys at 10 and 20 with a played time of 15 give 0.5; a span of no length gives 0 instead of
    // dividing by zero.
    float progress = m_iBetweenDuration == 0 ? 0 : (playedTime - m_iTotalDuration) / m_iBetweenDuration;
    if (m_eFrameTweenEasing != kCCArmatureEasingNone) {
        // The movement's easing, when it has one, replaces the key frame's; type 0 leaves the
        // progress linear.
        const int type = m_eTweenEasing == kCCArmatureEasingNone ? m_eFrameTweenEasing : m_eTweenEasing;
        if (type != kCCArmatureEasingNone && type != 0) progress = CCEasing::ease(0, 1, progress, 1, type);
    }
    return progress;
}
