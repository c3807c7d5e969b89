// CCTween.h: a bone's key-frame player: blends from the bone's pose into a
// movement's track, then walks its key frames, firing their events, switching
// the bone's display, z order and blend type, and interpolating its values.
#ifndef EXTENSIONS_ARMATURE_ANIMATION_CCTWEEN_H
#define EXTENSIONS_ARMATURE_ANIMATION_CCTWEEN_H

#include "armature/animation/CCProcessBase.h"

class CCArmatureAnimation;
class CCBone;
class CCFrameData;
class CCMovementBoneData;

class CCTween : public CCProcessBase {
public:
    // New, initialised with the bone, autoreleased.
    static CCTween* create(CCBone* bone);

    CCTween();
    ~CCTween() override;

    void updateHandler() override;
    virtual bool init(CCBone* bone);
    // The track stays owned by the animation data.
    virtual void play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    using CCProcessBase::play;
    void stop() override;

    void setAnimation(CCArmatureAnimation* animation) { m_pAnimation = animation; }
    CCArmatureAnimation* getAnimation() const { return m_pAnimation; }
    CCBone* getBone() const { return m_pBone; }

    virtual CCMovementBoneData* getMovementBoneData() { return m_pMovementBoneData; }
    virtual void setMovementBoneData(CCMovementBoneData* data) { m_pMovementBoneData = data; }

protected:
    // Finds the span of the played time; returns the eased progress within it.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(CCFrameData* from, CCFrameData* to, bool limit = true);
    // Writes from + percent × between into node (the tween data when null).
    virtual CCFrameData* tweenNodeTo(float percent, CCFrameData* node = nullptr);
    virtual void tweenColorTo(float percent, CCFrameData* node);
    virtual void arriveKeyFrame(CCFrameData* keyFrameData);

    CCMovementBoneData* m_pMovementBoneData;
    CCFrameData* m_pTweenData;
    CCFrameData* m_pFrom;
    CCFrameData* m_pBetween;
    CCBone* m_pBone;
    int m_eFrameTweenEasing;
    int m_iBetweenDuration;
    int m_iTotalDuration;
    int m_iFromIndex;
    int m_iToIndex;
    CCArmatureAnimation* m_pAnimation;
    // Counts the plays and stops, so that a frame event handler that starts
    // or stops a movement on the bone is seen.
    unsigned int m_uRestartCount;
};

#endif
