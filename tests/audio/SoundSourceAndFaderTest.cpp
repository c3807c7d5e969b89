// SoundSourceAndFaderTest.cpp: steerable sound sources, interrupt target groups, the
// interpolation curves and faders driven over time.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "CDAudioInterruptTargetGroup.h"
#include "CDLongAudioSource.h"
#include "CDPropertyModifier.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace {

// Checks the playback controls of sound sources and how a group passes mute and enable on to its
// members, then the interpolation curves and the modifiers that move a gain, pan or pitch along
// them. The fixture loads two buffers into a fresh engine and hands each test a source on sound 0.
// A modifier is built on its target with a curve, a start and an end value, and changes the target
// only when the test calls modify with a position t. Sources and modifiers come autoreleased, so
// tests end by draining the pool.
class SoundSourceTest : public testing::Test {
protected:
    void SetUp() override {
        engine_ = new CDSoundEngine();
        engine_->init();
        const auto tone = audiotest::sineTone(22050 * 2, 1, 22050, 440.0, 8000.0);
        // The size is in bytes: 44100 mono samples of 2 bytes at 22050 Hz make the 2 seconds that
        // sound 0 reports.
        ASSERT_TRUE(engine_->loadBufferFromData(0, tone.data(), kCDFormatMono16, static_cast<int>(tone.size() * 2), 22050));
        // The same samples cut to 22050 bytes, that is 11025 samples or 0.5 seconds, so a change
        // of sound shows in the duration.
        ASSERT_TRUE(engine_->loadBufferFromData(1, tone.data(), kCDFormatMono16, 22050, 22050));
        source_ = engine_->soundSourceForSound(0, 0);
        ASSERT_NE(source_, nullptr);
        // Without its own reference the fixture would lose the source when a test drains the pool.
        source_->retain();
    }
    void TearDown() override {
        // Undoes the retain from SetUp first, so that the drain can let the source go while the
        // engine still exists.
        source_->release();
        audiotest::drainAutoreleasePool();
        engine_->release();
    }
    CDSoundEngine* engine_ = nullptr;
    CDSoundSource* source_ = nullptr;
};

TEST_F(SoundSourceTest, PropertiesAndTransport) {
    EXPECT_FLOAT_EQ(source_->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source_->gain(), 1.0f);
    EXPECT_FLOAT_EQ(source_->pan(), 0.0f);
    EXPECT_FALSE(source_->looping());
    source_->setPitch(1.5f);
    source_->setPan(-0.5f);
    source_->setLooping(true);
    EXPECT_FLOAT_EQ(source_->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source_->pan(), -0.5f);
    EXPECT_TRUE(source_->looping());
    EXPECT_EQ(source_->soundId(), 0);
    EXPECT_FLOAT_EQ(source_->durationInSeconds(), 2.0f);

    EXPECT_TRUE(source_->play());
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_TRUE(source_->pause());
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(source_->rewind());
    EXPECT_TRUE(source_->play());
    EXPECT_TRUE(source_->stop());
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->lastError(), 0);

    source_->setSoundId(1);
    EXPECT_EQ(source_->soundId(), 1);
    EXPECT_FLOAT_EQ(source_->durationInSeconds(), 0.5f);
    source_->setSoundId(9999);  // outside the table: keeps the sound it had
    EXPECT_EQ(source_->soundId(), 1);

    source_->setEnabled(false);
    EXPECT_FALSE(source_->play());
    source_->setEnabled(true);
    EXPECT_TRUE(source_->play());
}

TEST_F(SoundSourceTest, GainChangedWhileMutedIsRestored) {
    source_->setGain(0.4f);
    source_->setMute(true);
    // A muted source reports the gain that was set, not the silence being played.
    EXPECT_FLOAT_EQ(source_->gain(), 0.4f);
    source_->setGain(0.8f);
    EXPECT_FLOAT_EQ(source_->gain(), 0.8f);
    source_->setMute(false);
    EXPECT_FLOAT_EQ(source_->gain(), 0.8f);
}

TEST_F(SoundSourceTest, InterruptGroupPassesSwitchesOn) {
    auto* group = new CDAudioInterruptTargetGroup();
    group->init();
    group->addAudioInterruptTarget(source_);
    group->addAudioInterruptTarget(engine_);
    group->setMute(true);
    EXPECT_TRUE(group->mute());
    EXPECT_TRUE(source_->mute());
    EXPECT_TRUE(engine_->mute());

    CDSoundSource* late = engine_->soundSourceForSound(1, 0);
    ASSERT_NE(late, nullptr);
    group->addAudioInterruptTarget(late);  // muted on joining
    EXPECT_TRUE(late->mute());
    group->setEnabled(false);
    EXPECT_FALSE(late->enabled());

    group->removeAudioInterruptTarget(source_);
    // Three joined (the source, the engine and the late one) and one left.
    EXPECT_EQ(group->targetCount(), 2);
    group->setMute(false);
    EXPECT_TRUE(source_->mute());  // no longer a member
    EXPECT_FALSE(engine_->mute());
    group->release();
    audiotest::drainAutoreleasePool();
}

TEST(Interpolation, Curves) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    // Smooth step is t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625. The exponential
    // curve differs by direction: rising, halfway gives 2^-5 - 0.001 = 0.03025; falling, it gives
    // 2^-5 = 0.03125. Equal ends give that value. A t past 1, or one that is not a number, gives
    // the end value, and an unknown type gives 0.
    const Case cases[] = {
        {kCDInterpolationLinear, 0.0f, 1.0f, 0.25f, 0.25f},
        {kCDInterpolationLinear, 2.0f, 4.0f, -0.5f, 1.0f},  // t is not clamped below 0
        {kCDInterpolationSmoothStep, 0.0f, 1.0f, 0.5f, 0.5f},
        {kCDInterpolationSmoothStep, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.5f, 0.030250f},
        {kCDInterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {kCDInterpolationExponential, 1.0f, 1.0f, 0.5f, 1.0f},
        {kCDInterpolationLinear, 0.0f, 1.0f, 1.0f, 1.0f},
        {kCDInterpolationSmoothStep, 0.3f, 0.7f, 5.0f, 0.7f},
        {kCDInterpolationLinear, 0.3f, 0.7f, std::nanf(""), 0.7f},
        {42, 0.3f, 0.7f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " t=" << c.t);
        CDFloatInterpolator interpolator;
        interpolator.init(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6);
    }
}

TEST_F(SoundSourceTest, FaderOverTimeStopsItsSourceAtTheEnd) {
    // A looping sound does not run out by itself, so the stop checked at the end has to come from
    // the fader.
    source_->setLooping(true);
    ASSERT_TRUE(source_->play());
    CDSoundSourceFader* fader = CDSoundSourceFader::create(source_, kCDInterpolationSmoothStep, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    EXPECT_EQ(fader->stopTargetWhenComplete(), true);
    // Changes the end value and puts it back, since the fade below has to reach silence.
    fader->setEndValue(0.2f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.2f);
    fader->setEndValue(0.0f);

    // Driven the way a game drives it: t from the elapsed time on every tick, here
    // simulated frames of 16 ms (a wall clock made the tick count depend on load).
    const double duration = 0.25;
    const double frame = 0.016;
    // Above the starting gain of 1, so the first comparison holds.
    float previous = 2.0f;
    int ticks = 0;
    for (;;) {
        const double elapsed = ticks * frame;
        const float t = static_cast<float>(elapsed / duration);
        // Runs before the exit check, so the fader also gets the closing t. With 16 ms frames that
        // is tick 16: 0.256 / 0.25 = 1.024, past the end, which sets the end value and stops the
        // source.
        fader->modify(t);
        if (t >= 1.0f) break;
        const float gain = source_->gain();
        EXPECT_LE(gain, previous);
        EXPECT_TRUE(source_->isPlaying());
        previous = gain;
        ++ticks;
    }
    EXPECT_GT(ticks, 5);
    EXPECT_FLOAT_EQ(source_->gain(), 0.0f);
    EXPECT_FALSE(source_->isPlaying());
    audiotest::drainAutoreleasePool();
}

TEST_F(SoundSourceTest, EngineAndPanFadersAndPitchBender) {
    CDSoundEngineFader* master = CDSoundEngineFader::create(engine_, kCDInterpolationLinear, 1.0f, 0.5f);
    // Halfway from 1 to 0.5 is 0.75.
    master->modify(0.5f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.75f);
    master->modify(1.0f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);

    CDSoundSourcePanner* panner = CDSoundSourcePanner::create(source_, kCDInterpolationLinear, -1.0f, 1.0f);
    // Three quarters of the way from -1 to 1: -1 + 2 * 0.75 = 0.5.
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source_->pan(), 0.5f);
    CDSoundSourcePitchBender* bender = CDSoundSourcePitchBender::create(source_, kCDInterpolationExponential, 1.0f, 2.0f);
    bender->setStopTargetWhenComplete(true);
    ASSERT_TRUE(source_->play());
    // A single call at the end is enough to set the final pitch and stop the source; no earlier
    // ticks are needed.
    bender->modify(1.0f);
    EXPECT_FLOAT_EQ(source_->pitch(), 2.0f);
    EXPECT_FALSE(source_->isPlaying());
    audiotest::drainAutoreleasePool();
}

TEST(LongSourceFader, CompletingPausesSoItCanResume) {
    audiotest::ScratchDir dir("fader");
    audiotest::WavSpec spec;
    spec.frames = 22050 * 3;
    auto* source = new CDLongAudioSource();
    source->init();
    source->load(dir.write("song.wav", audiotest::wavFile(spec)));
    source->play();
    CDLongAudioSourceFader* fader = CDLongAudioSourceFader::create(source, kCDInterpolationLinear, 1.0f, 0.0f);
    // For a long source, completing means a pause rather than a stop, which keeps it resumable.
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    EXPECT_TRUE(source->paused());
    EXPECT_FALSE(source->isPlaying());
    // Resuming starts playback again even though the fade left the volume at 0.
    source->resume();
    EXPECT_TRUE(source->isPlaying());
    audiotest::drainAutoreleasePool();  // the fader let go of the source
    source->release();
}

}  // namespace
