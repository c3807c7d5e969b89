// AudioBadInputTest.cpp: the audio engine driven the way a careless or hostile game
// drives it: effects and sound sources taken over paused effects, music files of a
// single frame, and the engine ended while the music's listener has news pending.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "FacadeFixture.h"
#include "CDAudioManager.h"
#include "CDAudioSession.h"
#include "CDBufferManager.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDMusicPlayer.h"
#include "CDPropertyModifier.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;
using audiotest::tone;
using GameAudio::SimpleAudioEngine;

class AudioBadInput : public audiotest::FacadeFixture {
protected:
    AudioBadInput() : FacadeFixture("bad-audio") {}
    static bool loaded(const std::string& path) { return platform()->bufferManager()->bufferForFile(path, false) != -1; }
};

// A game pauses its effects (a pause menu opens) and then plays a click. The
// pool comes round to a paused source: the click must take it over, not resume
// what was paused there; and unloading the paused sound must then leave the
// engine able to load others.
TEST_F(AudioBadInput, AnEffectPlayedOnAPausedSourceReplacesWhatWasPausedThere) {
    const std::string music = dir_.write("loop.wav", tone(2.0));
    const std::string click = dir_.write("click.wav", tone(1.0));
    const std::string later = dir_.write("later.wav", tone(0.5));
    std::vector<unsigned int> ids;
    for (int i = 0; i < kCDSourceLimit; ++i) ids.push_back(audio_->playEffect(music.c_str(), true));
    ASSERT_NE(ids[0], kCDSoundMuted);
    ASSERT_NE(ids[0], kCDNoSource);
    audio_->pauseAllEffects();

    const unsigned int clickId = audio_->playEffect(click.c_str());
    ASSERT_EQ(clickId, ids[0]);  // the pool's turn came round to the first source

    // The looping sound goes away: every source that played it stops, and a
    // new sound loads in the id it leaves behind.
    audio_->unloadEffect(music.c_str());
    for (int i = 1; i < kCDSourceLimit; ++i) {
        EXPECT_EQ(platform()->soundEngine()->sourceState(ids[static_cast<size_t>(i)]), kCDSourceStateStopped);
    }
    audio_->preloadEffect(later.c_str());
    EXPECT_TRUE(loaded(later)) << "a good file was refused after unloading a paused sound";
    EXPECT_NE(audio_->playEffect(later.c_str()), kCDSoundMuted);
}

// A steerable sound source made while the effects are paused takes the paused
// source it is given, as an effect does.
TEST_F(AudioBadInput, ASoundSourceMadeOverAPausedEffectTakesItsSource) {
    const std::string music = dir_.write("loop.wav", tone(2.0));
    const std::string voice = dir_.write("voice.wav", tone(1.0));
    for (int i = 0; i < kCDSourceLimit; ++i) ASSERT_NE(audio_->playEffect(music.c_str(), true), kCDSoundMuted);
    audio_->pauseAllEffects();
    CDSoundSource* source = platform()->soundSourceForFile(voice);
    ASSERT_NE(source, nullptr) << "no sound source while paused effects hold every source";
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    audiotest::drainAutoreleasePool();
}

// Background music of a single frame, looped (a file a hot update got wrong, or
// one made to hurt): going round the file took the sound-file library a seek
// and reads for every frame, about 400000 a second of music, on the caller's
// thread at each play and rewind and on the streaming thread while it plays.
// Ten plays froze the caller for most of a minute; the limit only guards that.
TEST_F(AudioBadInput, MusicOfOneFrameLoopsWithoutFreezingTheCaller) {
    WavSpec spec;
    spec.channels = 2;
    spec.sampleRate = kCDMaxSampleRate;
    spec.frames = 1;
    const std::string blip = dir_.write("blip.wav", audiotest::wavFile(spec));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        audio_->playBackgroundMusic(blip.c_str(), true);
        EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
        audio_->rewindBackgroundMusic();
    }
    audio_->stopBackgroundMusic();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}

// The music's listener is told when the music ends; a game's listener goes on
// with the next piece. Ending the audio engine (a game reload does) with the
// end of a piece not yet told stops the music, and the dying manager told the
// listener then, whose call reached an engine half torn down.
class NextPiece : public CCObject {
public:
    void musicEnded() {
        ++calls;
        SimpleAudioEngine::sharedEngine()->playBackgroundMusic(next.c_str());
    }
    std::string next;
    int calls = 0;
};

TEST_F(AudioBadInput, EndingTheEngineTellsNoListenerThatTheMusicEnded) {
    NextPiece listener;
    listener.next = dir_.write("next.wav", tone(0.5, 2));
    const std::string jingle = dir_.write("jingle.wav", tone(0.05, 2));
    platform()->audioManager()->setBackgroundMusicCompletionListener(
        &listener, static_cast<SEL_CallFunc>(&NextPiece::musicEnded));
    audio_->playBackgroundMusic(jingle.c_str());
    // Ended, but not yet told: that happens at the next call on the music.
    ASSERT_TRUE(audiotest::waitFor([&] { return !platform()->audioManager()->backgroundMusic()
                                                       ->audioSourcePlayer()->isPlaying(); }));
    GameAudio::Platform::SimpleAudioEngine::end();
    EXPECT_EQ(listener.calls, 0);
}

// A sound source kept past the end of the audio engine (a game reload ends
// it) and used or let go afterwards: it went on calling the engine that was
// gone, and letting it go freed it through that engine. A new engine names its
// sources as the old one did, so the kept source also steered an effect of
// the new engine that played on a source of its name. So did a source whose
// engine a fader still held: that engine lives on, but the new engine's
// context is the current one.
TEST_F(AudioBadInput, ASoundSourceKeptPastItsEngineReachesNoSourceOfTheNextOne) {
    const std::string hit = dir_.write("hit.wav", tone(2.0));
    for (const bool engineKept : {false, true}) {
        SCOPED_TRACE(engineKept ? "its engine kept by a fader" : "its engine gone");
        CDSoundSource* kept = platform()->soundSourceForFile(hit);
        ASSERT_NE(kept, nullptr);
        kept->retain();
        CDSoundEngineFader* fader = nullptr;
        if (engineKept) {
            fader = CDSoundEngineFader::create(platform()->soundEngine(), kCDInterpolationLinear, 1.0f, 1.0f);
            fader->retain();
        }
        audiotest::drainAutoreleasePool();
        GameAudio::Platform::SimpleAudioEngine::end();

        std::vector<unsigned int> effects;
        for (int i = 0; i < kCDSourceLimit; ++i) effects.push_back(audio_->playEffect(hit.c_str(), true));
        EXPECT_FALSE(kept->play());
        EXPECT_NE(kept->lastError(), 0);
        EXPECT_FALSE(kept->isPlaying());
        kept->setGain(0.0f);
        kept->setPitch(2.0f);
        kept->setLooping(false);
        kept->setMute(true);
        kept->pause();
        kept->rewind();
        kept->stop();
        CDSoundEngine* engine = platform()->soundEngine();
        for (unsigned int id : effects) {
            SCOPED_TRACE(id);
            EXPECT_EQ(engine->sourceState(id), kCDSourceStatePlaying);
        }
        kept->release();
        if (fader != nullptr) fader->release();
        audiotest::drainAutoreleasePool();
        audio_->stopAllEffects();
    }
}

// The same for the sound engine itself, kept by a fader past the end of the
// audio engine: the next engine's context being the current one, the old
// engine's gain went to the new engine's listener, its stop to the new
// engine's sources of the same names, and its teardown made no context
// current, after which no effect played at all.
TEST_F(AudioBadInput, ASoundEngineKeptPastTheEndLeavesTheNextOneAlone) {
    const std::string hit = dir_.write("hit.wav", tone(2.0));
    auto* fader = CDSoundEngineFader::create(platform()->soundEngine(), kCDInterpolationLinear, 1.0f, 0.0f);
    fader->retain();
    fader->setStopTargetWhenComplete(true);
    audiotest::drainAutoreleasePool();
    GameAudio::Platform::SimpleAudioEngine::end();

    CDSoundEngine* engine = platform()->soundEngine();
    const unsigned int effect = audio_->playEffect(hit.c_str(), true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), 1.0f);
    fader->modify(1.0f);
    EXPECT_EQ(engine->sourceState(effect), kCDSourceStatePlaying);
    fader->release();
    audiotest::drainAutoreleasePool();
    const unsigned int next = audio_->playEffect(hit.c_str());
    EXPECT_EQ(engine->sourceState(next), kCDSourceStatePlaying) << next;
    EXPECT_EQ(engine->sourceState(effect), kCDSourceStatePlaying);
}

// A short piece played once and, while it still plays, played again to loop (a
// jingle that becomes the menu's music): the new loop flag holds for the piece
// from its start. The player had already queued the whole piece to play once and
// let it end.
TEST_F(AudioBadInput, ALoopFlagGivenToTheSameShortMusicWhilePlayingHolds) {
    const std::string jingle = dir_.write("jingle.wav", tone(0.1, 2));
    audio_->playBackgroundMusic(jingle.c_str(), false);
    audio_->playBackgroundMusic(jingle.c_str(), true);
    // Many times the piece's length: played once, it would have ended.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->stopBackgroundMusic();
}

}  // namespace
