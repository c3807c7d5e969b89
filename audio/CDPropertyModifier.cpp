// CDPropertyModifier.cpp: interpolation curves and the modifiers that apply them.
#include "CDPropertyModifier.h"

#include <cmath>

#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

CDFloatInterpolator::CDFloatInterpolator() = default;

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType_ = type;
    start_ = startVal;
    end_ = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    if (!(t < 1.0f)) return end_;
    const float delta = end_ - start_;
    switch (interpolationType_) {
        case kCDInterpolationLinear:
            return start_ + delta * t;
        case kCDInterpolationSmoothStep: {
            const double factor = static_cast<double>(t) * t * (3.0 - 2.0 * t);
            return start_ + static_cast<float>(delta * factor);
        }
        case kCDInterpolationExponential:
            if (end_ > start_) {
                const float f = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start_ + delta * f;
            }
            return start_ + delta * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier() = default;

CDPropertyModifier::~CDPropertyModifier() {
    if (target_ != nullptr) target_->release();
    if (interpolator_ != nullptr) interpolator_->release();
}

bool CDPropertyModifier::init(CCObject* target, int interpolationType, float startVal, float endVal) {
    if (target != nullptr) target->retain();
    if (target_ != nullptr) target_->release();
    target_ = target;
    startValue_ = startVal;
    endValue_ = endVal;
    if (interpolator_ == nullptr) interpolator_ = new CDFloatInterpolator();
    interpolator_->init(interpolationType, startVal, endVal);
    stopTargetWhenComplete_ = false;
    return true;
}

void CDPropertyModifier::modify(float t) {
    if (target_ == nullptr) return;
    if (t < 1.0f) {
        _setTargetProperty(interpolator_->interpolate(t));
        return;
    }
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) _stopTarget();
}

void CDPropertyModifier::setStartValue(float value) {
    startValue_ = value;
    interpolator_->setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    interpolator_->setEnd(value);
}

int CDPropertyModifier::interpolationType() const { return interpolator_->interpolationType(); }

void CDPropertyModifier::setInterpolationType(int type) { interpolator_->setInterpolationType(type); }

namespace {
template <typename Modifier, typename Target>
Modifier* createModifier(Target* target, int interpolationType, float startVal, float endVal) {
    auto* modifier = new Modifier();
    modifier->init(target, interpolationType, startVal, endVal);
    modifier->autorelease();
    return modifier;
}
}  // namespace

// Sound source: gain

bool CDSoundSourceFader::init(CDSoundSource* target, int interpolationType, float startVal, float endVal) {
    return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
}
CDSoundSourceFader* CDSoundSourceFader::create(CDSoundSource* target, int interpolationType, float startVal,
                                               float endVal) {
    return createModifier<CDSoundSourceFader>(target, interpolationType, startVal, endVal);
}
void CDSoundSourceFader::_setTargetProperty(float value) { static_cast<CDSoundSource*>(target_)->setGain(value); }
float CDSoundSourceFader::_getTargetProperty() { return static_cast<CDSoundSource*>(target_)->gain(); }
void CDSoundSourceFader::_stopTarget() { static_cast<CDSoundSource*>(target_)->stop(); }

// Sound source: pan

bool CDSoundSourcePanner::init(CDSoundSource* target, int interpolationType, float startVal, float endVal) {
    return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
}
CDSoundSourcePanner* CDSoundSourcePanner::create(CDSoundSource* target, int interpolationType, float startVal,
                                                 float endVal) {
    return createModifier<CDSoundSourcePanner>(target, interpolationType, startVal, endVal);
}
void CDSoundSourcePanner::_setTargetProperty(float value) { static_cast<CDSoundSource*>(target_)->setPan(value); }
float CDSoundSourcePanner::_getTargetProperty() { return static_cast<CDSoundSource*>(target_)->pan(); }
void CDSoundSourcePanner::_stopTarget() { static_cast<CDSoundSource*>(target_)->stop(); }

// Sound source: pitch

bool CDSoundSourcePitchBender::init(CDSoundSource* target, int interpolationType, float startVal, float endVal) {
    return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
}
CDSoundSourcePitchBender* CDSoundSourcePitchBender::create(CDSoundSource* target, int interpolationType,
                                                           float startVal, float endVal) {
    return createModifier<CDSoundSourcePitchBender>(target, interpolationType, startVal, endVal);
}
void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    static_cast<CDSoundSource*>(target_)->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() { return static_cast<CDSoundSource*>(target_)->pitch(); }
void CDSoundSourcePitchBender::_stopTarget() { static_cast<CDSoundSource*>(target_)->stop(); }

// Sound engine: master gain

bool CDSoundEngineFader::init(CDSoundEngine* target, int interpolationType, float startVal, float endVal) {
    return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
}
CDSoundEngineFader* CDSoundEngineFader::create(CDSoundEngine* target, int interpolationType, float startVal,
                                               float endVal) {
    return createModifier<CDSoundEngineFader>(target, interpolationType, startVal, endVal);
}
void CDSoundEngineFader::_setTargetProperty(float value) {
    static_cast<CDSoundEngine*>(target_)->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() { return static_cast<CDSoundEngine*>(target_)->masterGain(); }
void CDSoundEngineFader::_stopTarget() { static_cast<CDSoundEngine*>(target_)->stopAllSounds(); }

// Music channel: volume

bool CDLongAudioSourceFader::init(CDLongAudioSource* target, int interpolationType, float startVal, float endVal) {
    return CDPropertyModifier::init(target, interpolationType, startVal, endVal);
}
CDLongAudioSourceFader* CDLongAudioSourceFader::create(CDLongAudioSource* target, int interpolationType,
                                                       float startVal, float endVal) {
    return createModifier<CDLongAudioSourceFader>(target, interpolationType, startVal, endVal);
}
void CDLongAudioSourceFader::_setTargetProperty(float value) {
    static_cast<CDLongAudioSource*>(target_)->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() { return static_cast<CDLongAudioSource*>(target_)->volume(); }
void CDLongAudioSourceFader::_stopTarget() { static_cast<CDLongAudioSource*>(target_)->pause(); }
