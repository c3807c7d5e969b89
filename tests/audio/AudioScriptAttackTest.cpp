// AudioScriptAttackTest.cpp: the audio facade driven as a careless or hostile script
// would drive it: many calls in one frame, calls that undo each other, music changed
// from inside its own end, files changed under a playing sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "FacadeFixture.h"
#include "CDAudioManager.h"
#include "CDAudioSession.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDMusicPlayer.h"
#include "CDSoundEngine.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;
using audiotest::tone;
using GameAudio::SimpleAudioEngine;

class ScriptAttack : public audiotest::FacadeFixture {
protected:
    ScriptAttack() : FacadeFixture("script-attack") {}
};

// Every effect started gets a source and every later one plays.
TEST_F(ScriptAttack, EffectsStartedAndStoppedThousandsOfTimesInAFrame) {
    const std::string hit = dir_.write("hit.wav", tone(1.0));
    const std::string other = dir_.write("other.wav", tone(0.5, 2));
    for (int i = 0; i < 5000; ++i) {
        const unsigned int id = audio_->playEffect(i % 3 == 0 ? other.c_str() : hit.c_str(), i % 2 == 0);
        ASSERT_NE(id, kCDSoundMuted) << i;
        ASSERT_NE(id, kCDNoSource) << i;
        audio_->stopEffect(id);
        if (i % 7 == 0) audio_->pauseEffect(id);
        if (i % 11 == 0) audio_->resumeEffect(id);
    }
    const unsigned int last = audio_->playEffect(hit.c_str());
    EXPECT_EQ(engine()->sourceState(last), kCDSourceStatePlaying);
}

// Unloading stops what plays the file; loading it again lets it play.
TEST_F(ScriptAttack, PreloadAndUnloadOfTheSameFileWhileItPlays) {
    const std::string hit = dir_.write("hit.wav", tone(1.0));
    for (int i = 0; i < 500; ++i) {
        const unsigned int id = audio_->playEffect(hit.c_str(), true);
        ASSERT_NE(id, kCDSoundMuted) << i;
        audio_->preloadEffect(hit.c_str());
        audio_->unloadEffect(hit.c_str());
        EXPECT_NE(engine()->sourceState(id), kCDSourceStatePlaying) << i;
        audio_->preloadEffect(hit.c_str());
        audio_->unloadEffect(hit.c_str());
        audio_->preloadEffect(hit.c_str());
    }
    const unsigned int id = audio_->playEffect(hit.c_str());
    EXPECT_EQ(engine()->sourceState(id), kCDSourceStatePlaying);
}

// A music file cut short on disk while it plays (an update writing it anew in place):
// a pass over what is left took a seek and a read of the file, and of a frame or two
// left, one for every frame played: each rewind froze the caller for seconds, and the
// streaming thread, holding the player, froze every later call on the music.
TEST_F(ScriptAttack, MusicCutToAFrameOnDiskWhileItPlaysFreezesNothing) {
    WavSpec spec;
    spec.channels = 2;
    spec.sampleRate = kCDMaxSampleRate;
    spec.frames = kCDMaxSampleRate * 2;
    const std::string song = dir_.write("song.wav", audiotest::wavFile(spec));
    audio_->playBackgroundMusic(song.c_str(), true);
    CDMusicPlayer* player = platform()->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.1; }));
    // The header and one frame.
    ASSERT_EQ(truncate(song.c_str(), 44 + 4), 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        audio_->rewindBackgroundMusic();
        EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    }
    audio_->stopBackgroundMusic();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}

// A game's listener for the end of the music goes on with other music; what it does
// there runs inside the ending player's report, which the player it replaces must
// outlive.
class NextMusic : public CCObject {
public:
    void ended() {
        if (calls < static_cast<int>(steps.size())) steps[static_cast<size_t>(calls)]();
        ++calls;
    }
    std::vector<std::function<void()>> steps;
    int calls = 0;
};

TEST_F(ScriptAttack, MusicSwitchedInsideTheFinishedHandler) {
    const std::string a = dir_.write("a.wav", tone(0.05, 2));
    const std::string b = dir_.write("b.wav", tone(0.05, 1));
    const std::string folder = dir_.file("folder.wav");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    NextMusic listener;
    listener.steps = {
        [&] { audio_->playBackgroundMusic(b.c_str(), false); },
        [&] { audio_->playBackgroundMusic(b.c_str(), false); },  // the same file again
        [&] {
            audio_->playBackgroundMusic(a.c_str(), false);
            audio_->stopBackgroundMusic();
            audio_->playBackgroundMusic(b.c_str(), false);
        },
        [&] {
            audio_->playBackgroundMusic(folder.c_str(), false);  // no player at all
            audio_->playBackgroundMusic(a.c_str(), false);
        },
        [&] {
            audio_->preloadBackgroundMusic(b.c_str());
            audio_->playBackgroundMusic(b.c_str(), false);
            audio_->rewindBackgroundMusic();
        },
        [&] { audio_->playBackgroundMusic(a.c_str(), false); },
    };
    platform()->audioManager()->setBackgroundMusicCompletionListener(&listener,
                                                                     static_cast<SEL_CallFunc>(&NextMusic::ended));
    audio_->playBackgroundMusic(a.c_str(), false);
    EXPECT_TRUE(audiotest::waitFor([&] {
        audio_->isBackgroundMusicPlaying();  // delivers the end
        return listener.calls > static_cast<int>(listener.steps.size());
    }));
    platform()->audioManager()->setBackgroundMusicCompletionListener(nullptr, nullptr);
}

}  // namespace
