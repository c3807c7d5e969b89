#include "armature/animation/CCProcessBase.h"

#include <cmath>

#include "armature/utils/ArmatureNumbers.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"

CCProcessBase::CCProcessBase()
    : m_fProcessScale(1),
      m_bIsPause(true),
      m_bIsComplete(true),
      m_bIsPlaying(false),
      m_fCurrentPercent(0),
      m_iRawDuration(0),
      m_eLoopType(kCCArmatureTweenLoop),
      m_eTweenEasing(0),
      m_fAnimationInternal(static_cast<float>(CCDirector::sharedDirector()->getAnimationInterval())),
      m_iDurationTween(0),
      m_fCurrentFrame(0),
      m_iCurFrameIndex(0),
      m_iNextFrameIndex(0) {}

CCProcessBase::~CCProcessBase() = default;

void CCProcessBase::pause() {
    m_bIsPause = true;
    m_bIsPlaying = false;
}

void CCProcessBase::resume() {
    m_bIsPause = false;
    m_bIsPlaying = true;
}

void CCProcessBase::stop() {
    m_bIsComplete = true;
    m_bIsPlaying = false;
    m_fCurrentFrame = 0;
    m_fCurrentPercent = 0;
}

void CCProcessBase::play(void* item, int durationTo, int durationTween, int loop, int tweenEasing) {
    (void)item;
    (void)durationTween;
    (void)loop;
    m_bIsComplete = false;
    m_bIsPause = false;
    m_bIsPlaying = true;
    m_fCurrentFrame = 0;
    m_iNextFrameIndex = durationTo;
    m_eTweenEasing = tweenEasing;
}

void CCProcessBase::update(float dt) {
    // A stalled frame (over a second) is dropped rather than jumped over.
    if (m_bIsComplete || m_bIsPause || m_iRawDuration <= 0 || dt > 1.0f) return;
    // A frame interval set to zero or less would turn the clock into NaN.
    if (!(m_fAnimationInternal > 0)) return;
    if (m_iNextFrameIndex <= 0) {
        m_fCurrentPercent = 1;
        m_fCurrentFrame = 0;
    } else {
        // A step the clock cannot count (NaN: an endless speed times a zero
        // step) is dropped like a stalled frame; an endless or huge one is
        // held to the longest movement, so the counter stays a number.
        const float advance = m_fProcessScale * (dt / m_fAnimationInternal);
        if (std::isnan(advance)) return;
        m_fCurrentFrame += armature_numbers::clampFrameStep(advance);
        // The percent is taken before the wrap so that it reaches 1 in the frame the phase ends.
        m_fCurrentPercent = m_fCurrentFrame / m_iNextFrameIndex;
        m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
    }
    updateHandler();
}

void CCProcessBase::setLoop(int loop) {
    // The phase drives every step of the clock: a number outside the phases
    // would leave it in none of them.
    if (loop < kCCArmatureSingleFrame || loop > kCCArmatureSingle) {
        CCLog("armature: loop type %d is none of %d to %d, kept %d", loop, kCCArmatureSingleFrame,
              kCCArmatureSingle, m_eLoopType);
        return;
    }
    m_eLoopType = loop;
}

void CCProcessBase::gotoFrame(int frameIndex) {
    m_iCurFrameIndex = frameIndex;
    pause();
}

int CCProcessBase::getCurrentFrameIndex() {
    // The product is taken in float, the percent's own precision: 7 frames into
    // 10 is the percent 0.7f, which a double product would put at 6.99... .
    const float frames = static_cast<float>(m_iRawDuration) * m_fCurrentPercent;
    m_iCurFrameIndex = armature_numbers::toInt(frames);
    return m_iCurFrameIndex;
}
