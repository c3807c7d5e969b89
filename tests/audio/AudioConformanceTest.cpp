// AudioConformanceTest.cpp: the audio engine's answers at the edges of what it
// is given: fades whose curve dips below silence, and the like.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "CDConfig.h"
#include "CDPropertyModifier.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace {

class AudioConformance : public testing::Test {
protected:
    void SetUp() override {
        engine_ = new CDSoundEngine();
        engine_->init();
        ASSERT_TRUE(engine_->functioning());
        const auto tone = audiotest::sineTone(22050, 1, 22050, 440.0, 8000.0);
        ASSERT_TRUE(engine_->loadBufferFromData(0, tone.data(), kCDFormatMono16,
                                                static_cast<int>(tone.size() * 2), 22050));
        source_ = engine_->soundSourceForSound(0, 0);
        ASSERT_NE(source_, nullptr);
        source_->retain();
    }
    void TearDown() override {
        if (source_ != nullptr) source_->release();
        audiotest::drainAutoreleasePool();
        engine_->release();
    }
    CDSoundEngine* engine_ = nullptr;
    CDSoundSource* source_ = nullptr;
};

// The rising exponential curve starts a hair below its start value (2^-10 is
// less than the 0.001 it subtracts): a fade in from silence whose first step
// comes before t = 0.0034 asks for a gain just under 0. That is silence; the
// sound library refuses a negative gain, and the gain the source or the
// listener had before (full, for a new source) stayed on.
TEST_F(AudioConformance, AFadeInFromSilenceStartsSilentWhereItsCurveDipsBelowZero) {
    const float t = 0.002f;
    CDFloatInterpolator curve;
    curve.init(kCDInterpolationExponential, 0.0f, 1.0f);
    ASSERT_LT(curve.interpolate(t), 0.0f);

    source_->setGain(1.0f);
    CDSoundSourceFader* fader = CDSoundSourceFader::create(source_, kCDInterpolationExponential, 0.0f, 1.0f);
    fader->modify(t);
    EXPECT_FLOAT_EQ(source_->gain(), 0.0f);

    engine_->setMasterGain(1.0f);
    CDSoundEngineFader* master = CDSoundEngineFader::create(engine_, kCDInterpolationExponential, 0.0f, 1.0f);
    master->modify(t);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.0f);
    // Muted meanwhile: the remembered gain is the silence too, and unmuting restores it.
    engine_->setMasterGain(1.0f);
    engine_->setMute(true);
    master->modify(t);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.0f);
    engine_->setMute(false);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.0f);
    master->modify(0.5f);
    EXPECT_NEAR(engine_->masterGain(), curve.interpolate(0.5f), 1e-6);
}

}  // namespace
