// CCArmatureAnimation.h: plays an armature's movements by name or index: starts
// the movement clock and every animated bone's tween, and reports the movement's
// phases (START, COMPLETE, LOOP_COMPLETE) and the key frames' events to native
// listeners and, once per binding, to a Lua handler.
#ifndef EXTENSIONS_ARMATURE_ANIMATION_CCARMATUREANIMATION_H
#define EXTENSIONS_ARMATURE_ANIMATION_CCARMATUREANIMATION_H

#include <string>

#include "armature/animation/CCProcessBase.h"

class CCAnimationData;
class CCArmature;
class CCArray;
class CCBone;
class CCMovementData;
class CCTween;

enum MovementEventType { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 };

typedef void (CCObject::*SEL_MovementEventCallFunc)(CCArmature*, MovementEventType, const char*);
typedef void (CCObject::*SEL_FrameEventCallFunc)(CCBone*, const char*, int, int);
#define movementEvent_selector(_SELECTOR) (SEL_MovementEventCallFunc)(&_SELECTOR)
#define frameEvent_selector(_SELECTOR) (SEL_FrameEventCallFunc)(&_SELECTOR)

class CCArmatureAnimation : public CCProcessBase {
public:
    static CCArmatureAnimation* create(CCArmature* armature);

    CCArmatureAnimation();
    ~CCArmatureAnimation() override;

    void update(float dt) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void updateHandler() override;
    // NaN, the infinities, zero and below are refused (logged); the interval in force stays.
    void setAnimationInternal(float animationInternal) override;

    // Plays that armature's bones from now on (the armature is not retained:
    // the link goes when it does); the tween list starts empty. May run
    // again, also with another armature. Fails for null.
    virtual bool init(CCArmature* armature);
    virtual void setAnimationScale(float animationScale);
    virtual float getAnimationScale();
    // NaN and the infinities are refused (logged); the speed in force stays.
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale();
    virtual CCAnimationData* getAnimationData() { return m_pAnimationData; }
    virtual void setAnimationData(CCAnimationData* data);

    // -1, -1, -1 and 10000 take the movement's own values. An unknown name is
    // ignored with a log line.
    void play(const char* animationName, int durationTo = -1, int durationTween = -1, int loop = -1,
              int tweenEasing = kCCArmatureEasingNone);
    using CCProcessBase::play;
    // An index outside the movement list is ignored with a log line.
    void playByIndex(int animationIndex = 0, int durationTo = -1, int durationTween = -1, int loop = -1,
                     int tweenEasing = kCCArmatureEasingNone);
    int getMovementCount();
    // Empty while complete.
    std::string getCurrentMovementID();

    void setMovementEventCallFunc(CCObject* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(CCObject* target, SEL_FrameEventCallFunc callFunc);
    void dispatchFrameEvent(CCBone* bone, const char* frameEventName, int originFrameIndex,
                            int currentFrameIndex);

    // Arms a Lua handler for the next COMPLETE or LOOP_COMPLETE; a handler bound
    // before is given back to the script engine.
    void bindingMovementFunc(int handler);
    // Runs the armed handler once, then disarms it.
    void executeLuaFunc();
    int getScriptHandler() const { return m_nScriptHandler; }

    // The tweens of the movement playing. The list is never changed in place, so
    // that update can walk the one it started with while handlers play, stop or
    // remove bones: each change puts a new list here.
    CCArray* getTweenList() const { return m_pTweenList; }
    // Takes a tween (of a bone leaving the armature) out of play.
    void removeTween(CCTween* tween);
    CCArmature* getArmature() const { return m_pArmature; }

private:
    friend class CCArmature;

    // The armature's bones were replaced: their tweens are no longer played.
    void armatureRebuilt() { replaceTweenList(nullptr); }
    // The armature is going: nothing is played until the next init.
    void armatureGone();
    // Puts a new list holding the tweens of from (none when null) in place of the current one.
    void replaceTweenList(CCArray* from);
    void dispatchMovementEvent(MovementEventType type);
    void releaseScriptHandler();

    CCAnimationData* m_pAnimationData;
    float m_fSpeedScale;
    CCMovementData* m_pMovementData;
    CCArmature* m_pArmature;
    std::string m_strMovementID;
    CCArray* m_pTweenList;
    int m_nScriptHandler;
    bool m_bScriptHandlerArmed;
    SEL_MovementEventCallFunc m_sMovementEventCallFunc;
    SEL_FrameEventCallFunc m_sFrameEventCallFunc;
    CCObject* m_sMovementEventTarget;
    CCObject* m_sFrameEventTarget;
    // Plays in progress, one inside the other (started from frame events
    // fired while the tweens start), and the number of plays started so far.
    int m_iPlayDepth;
    unsigned int m_uPlayCount;
};

#endif
