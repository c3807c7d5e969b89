// CCProcessBase.h: the playback clock shared by a bone's tween and an armature's
// movement player: counts animation frames from elapsed time, turns them into
// the percent of the current phase and hands each frame to the subclass.
#ifndef EXTENSIONS_ARMATURE_ANIMATION_CCPROCESSBASE_H
#define EXTENSIONS_ARMATURE_ANIMATION_CCPROCESSBASE_H

#include "base/CCObject.h"

// Loop types: the phase a process is in.
enum {
    kCCArmatureSingleFrame = -4,
    kCCArmatureToSingle = -3,
    kCCArmatureAnimationToLoop = -2,
    kCCArmatureTweenToLoop = -1,
    kCCArmatureAnimationLoop = 0,
    kCCArmatureTweenLoop = 1,
    kCCArmatureSingle = 2
};

// The easing value that means "none of its own".
const int kCCArmatureEasingNone = 10000;

class CCProcessBase : public CCObject {
public:
    CCProcessBase();
    ~CCProcessBase() override;

    void update(float dt) override;
    // item is not read here; durations are in frames.
    virtual void play(void* item, int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Only records the index and pauses: the clock does not move there.
    virtual void gotoFrame(int frameIndex);
    virtual int getCurrentFrameIndex();
    virtual void updateHandler() {}

    virtual float getProcessScale() { return m_fProcessScale; }
    virtual void setProcessScale(float scale) { m_fProcessScale = scale; }
    virtual bool isPause() { return m_bIsPause; }
    virtual void setIsPause(bool pause) { m_bIsPause = pause; }
    virtual bool isComplete() { return m_bIsComplete; }
    virtual void setIsComplete(bool complete) { m_bIsComplete = complete; }
    virtual bool isPlaying() { return m_bIsPlaying; }
    virtual void setIsPlaying(bool playing) { m_bIsPlaying = playing; }
    virtual float getCurrentPercent() { return m_fCurrentPercent; }
    virtual void setCurrentPercent(float percent) { m_fCurrentPercent = percent; }
    virtual int getRawDuration() { return m_iRawDuration; }
    virtual void setRawDuration(int duration) { m_iRawDuration = duration; }
    virtual int getLoop() { return m_eLoopType; }
    // A number outside the loop types is refused (logged).
    virtual void setLoop(int loop);
    virtual int getTweenEasing() { return m_eTweenEasing; }
    virtual void setTweenEasing(int easing) { m_eTweenEasing = easing; }
    virtual float getAnimationInternal() { return m_fAnimationInternal; }
    virtual void setAnimationInternal(float interval) { m_fAnimationInternal = interval; }

    // Read by tests and tools; not part of the playback interface.
    float getCurrentFrame() const { return m_fCurrentFrame; }
    int getNextFrameIndex() const { return m_iNextFrameIndex; }
    int getDurationTween() const { return m_iDurationTween; }

protected:
    float m_fProcessScale;
    bool m_bIsPause;
    bool m_bIsComplete;
    bool m_bIsPlaying;
    float m_fCurrentPercent;
    int m_iRawDuration;
    int m_eLoopType;
    int m_eTweenEasing;
    float m_fAnimationInternal;
    int m_iDurationTween;
    float m_fCurrentFrame;
    int m_iCurFrameIndex;
    int m_iNextFrameIndex;
};

#endif
