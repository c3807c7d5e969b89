// CDPropertyModifier.cpp: interpolation curves and the modifiers that apply them.
#include "CDPropertyModifier.h"

#include <cmath>

#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

// Maps a progress value to a float between a start and an end value, and hands the result to a
// property of a retained target. The base modifier owns the curve and decides between a step and
// completion; the subclasses at the end only say which property is set and what stopping means. No
// clock runs here: the caller drives each step through modify, after init.
CDFloatInterpolator::CDFloatInterpolator() = default;

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType_ = type;
    start_ = startVal;
    end_ = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    // Written as a negated comparison so that a t that is not a number also gives the end value.
    if (!(t < 1.0f)) return end_;
    const float delta = end_ - start_;
    switch (interpolationType_) {
        case kCDInterpolationLinear:
            return start_ + delta * t;
        case kCDInterpolationSmoothStep: {
            // At t = 0.25 this is 0.0625 * 2.5 = 0.15625, so a move from 0 to 1 has covered about
            // 16 percent.
            const double factor = static_cast<double>(t) * t * (3.0 - 2.0 * t);
            return start_ + static_cast<float>(delta * factor);
        }
        case kCDInterpolationExponential:
            if (end_ > start_) {
                // Zero is singled out because the formula gives about -0.00002 there, just short
                // of the start. At t = 0.5 it gives 0.03125 - 0.001 = 0.03025.
                const float f = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start_ + delta * f;
            }
            // Falling values drop fast first: from 1 to 0, t = 0.5 already gives 0.03125.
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
    // Retained before the old target is released, so that passing the same object again cannot
    // destroy it in between.
    if (target != nullptr) target->retain();
    if (target_ != nullptr) target_->release();
    target_ = target;
    startValue_ = startVal;
    endValue_ = endVal;
    if (interpolator_ == nullptr) interpolator_ = new CDFloatInterpolator();
    interpolator_->init(interpolationType, startVal, endVal);
    // Each init clears the flag, so it has to be set after init or create.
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
    // The interpolator exists only once init has run, so the setters must come after it.
    interpolator_->setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    interpolator_->setEnd(value);
}

int CDPropertyModifier::interpolationType() const { return interpolator_->interpolationType(); }

void CDPropertyModifier::setInterpolationType(int type) { interpolator_->setInterpolationType(type); }

// Sound source: gain

void CDSoundSourceFader::_setTargetProperty(float value) { typedTarget()->setGain(value); }
float CDSoundSourceFader::_getTargetProperty() { return typedTarget()->gain(); }
void CDSoundSourceFader::_stopTarget() { typedTarget()->stop(); }

// Sound source: pan

void CDSoundSourcePanner::_setTargetProperty(float value) { typedTarget()->setPan(value); }
float CDSoundSourcePanner::_getTargetProperty() { return typedTarget()->pan(); }
void CDSoundSourcePanner::_stopTarget() { typedTarget()->stop(); }

// Sound source: pitch

void CDSoundSourcePitchBender::_setTargetProperty(float value) { typedTarget()->setPitch(value); }
float CDSoundSourcePitchBender::_getTargetProperty() { return typedTarget()->pitch(); }
void CDSoundSourcePitchBender::_stopTarget() { typedTarget()->stop(); }

// Sound engine: master gain

void CDSoundEngineFader::_setTargetProperty(float value) { typedTarget()->setMasterGain(value); }
float CDSoundEngineFader::_getTargetProperty() { return typedTarget()->masterGain(); }
void CDSoundEngineFader::_stopTarget() { typedTarget()->stopAllSounds(); }

// Music channel: volume

void CDLongAudioSourceFader::_setTargetProperty(float value) { typedTarget()->setVolume(value); }
// This is the channel's remembered volume, so a muted channel reports it rather than 0.
float CDLongAudioSourceFader::_getTargetProperty() { return typedTarget()->volume(); }
void CDLongAudioSourceFader::_stopTarget() { typedTarget()->pause(); }
