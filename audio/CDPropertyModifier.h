// CDPropertyModifier.h: moves one float property of an audio object (a source's gain, pan
// or pitch, the engine's master gain, a music channel's volume) along a curve, driven by
// a progress value from the caller.
#ifndef AUDIO_CDPROPERTYMODIFIER_H
#define AUDIO_CDPROPERTYMODIFIER_H

#include "base/CCObject.h"

class CDLongAudioSource;
class CDSoundEngine;
class CDSoundSource;

enum {
    kCDInterpolationLinear = 0,
    kCDInterpolationSmoothStep = 1,
    kCDInterpolationExponential = 2,
};

class CDFloatInterpolator : public CCObject {
public:
    CDFloatInterpolator();
    bool init(int type, float startVal, float endVal);

    // t at or past 1 (or not a number) gives the end value; t is not clamped below 0.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    float start_ = 0.0f;
    float end_ = 0.0f;
    int interpolationType_ = kCDInterpolationLinear;
};

class CDPropertyModifier : public CCObject {
public:
    CDPropertyModifier();
    ~CDPropertyModifier() override;
    // Retains the target.
    bool init(CCObject* target, int interpolationType, float startVal, float endVal);

    // Below 1: the curve's value; from 1 on: the end value, then the target is stopped
    // when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool value) { stopTargetWhenComplete_ = value; }
    CCObject* target() const { return target_; }

protected:
    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    CCObject* target_ = nullptr;

private:
    CDFloatInterpolator* interpolator_ = nullptr;
    float startValue_ = 0.0f;
    float endValue_ = 0.0f;
    bool stopTargetWhenComplete_ = false;
};

// What every modifier of one kind of target shares: it takes only that kind, so
// a wrong target does not compile, and create makes it autoreleased.
template <class Modifier, class Target>
class CDTargetPropertyModifier : public CDPropertyModifier {
public:
    bool init(Target* target, int interpolationType, float startVal, float endVal) {
        return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
    }
    static Modifier* create(Target* target, int interpolationType, float startVal, float endVal) {
        Modifier* modifier = new Modifier();
        modifier->init(target, interpolationType, startVal, endVal);
        modifier->autorelease();
        return modifier;
    }

protected:
    Target* typedTarget() const { return static_cast<Target*>(target_); }
};

class CDSoundSourceFader : public CDTargetPropertyModifier<CDSoundSourceFader, CDSoundSource> {
public:
    float _getTargetProperty() override;

protected:
    void _setTargetProperty(float value) override;
    void _stopTarget() override;
};

class CDSoundSourcePanner : public CDTargetPropertyModifier<CDSoundSourcePanner, CDSoundSource> {
public:
    float _getTargetProperty() override;

protected:
    void _setTargetProperty(float value) override;
    void _stopTarget() override;
};

class CDSoundSourcePitchBender : public CDTargetPropertyModifier<CDSoundSourcePitchBender, CDSoundSource> {
public:
    float _getTargetProperty() override;

protected:
    void _setTargetProperty(float value) override;
    void _stopTarget() override;
};

class CDSoundEngineFader : public CDTargetPropertyModifier<CDSoundEngineFader, CDSoundEngine> {
public:
    float _getTargetProperty() override;

protected:
    void _setTargetProperty(float value) override;
    void _stopTarget() override;
};

// Completing with stop set pauses the channel, so it can be resumed.
class CDLongAudioSourceFader : public CDTargetPropertyModifier<CDLongAudioSourceFader, CDLongAudioSource> {
public:
    float _getTargetProperty() override;

protected:
    void _setTargetProperty(float value) override;
    void _stopTarget() override;
};

#endif  // AUDIO_CDPROPERTYMODIFIER_H
