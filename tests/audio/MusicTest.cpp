// MusicTest.cpp: music channels and the audio manager: play, loops, pause and resume,
// volume and mute, the session's modes and interruptions, and going to the background.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "CDAudioManager.h"
#include "CDAudioSession.h"
#include "CDLongAudioSource.h"
#include "CDNotificationCenter.h"
#include "CDSoundEngine.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;
using audiotest::waitFor;

// A stereo 16-bit tone. The frame count is cut to a whole number: 3.0 seconds give 66150 frames,
// 0.15 seconds give 3307. Tests use the long one for music that must still be playing when they
// look and the short one for music that must end.
std::vector<unsigned char> music(double seconds) {
    WavSpec spec;
    spec.channels = 2;
    spec.sampleRate = 22050;
    spec.frames = static_cast<int>(spec.sampleRate * seconds);
    return audiotest::wavFile(spec);
}

// Counts the callbacks, so a test can tell a single report from none or from a repeated one. Both
// counts run on for the whole test unless the test sets them back.
class Finished : public CDLongAudioSourceDelegate {
public:
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) override { ++finished; }
    void cdAudioSourceFileDidChange(CDLongAudioSource*) override { ++changed; }
    int finished = 0;
    int changed = 0;
};

// Runs one music source on its own, without the manager, with a long and a short file in a scratch
// folder. The source gets only a pointer to the delegate; TearDown releases the source before the
// members are destroyed, so the delegate is still there at that moment.
class LongAudioSourceTest : public testing::Test {
protected:
    void SetUp() override {
        source_ = new CDLongAudioSource();
        source_->init();
        source_->setDelegate(&delegate_);
        long_ = dir_.write("long.wav", music(3.0));
        short_ = dir_.write("short.wav", music(0.15));
    }
    void TearDown() override { source_->release(); }

    ScratchDir dir_{"music"};
    std::string long_;
    std::string short_;
    Finished delegate_;
    CDLongAudioSource* source_ = nullptr;
};

TEST_F(LongAudioSourceTest, PlayPauseResumeStopAndRewind) {
    EXPECT_FALSE(source_->isPlaying());  // nothing loaded
    source_->load(long_);
    EXPECT_EQ(source_->state(), kCDLongSourceLoaded);
    // The first load of a path counts as one change of file.
    EXPECT_EQ(delegate_.changed, 1);
    ASSERT_NE(source_->audioSourcePlayer(), nullptr);
    source_->play();
    EXPECT_TRUE(source_->isPlaying());
    // Playback advances in real time beside the test, so the position may still be 0 right after
    // play. Waiting for it to move gives the pause below something to preserve.
    EXPECT_TRUE(waitFor([&] { return source_->audioSourcePlayer()->currentTime() > 0.0; }));
    source_->pause();
    EXPECT_TRUE(source_->paused());
    EXPECT_FALSE(source_->isPlaying());
    // Read after the pause: the position must have been kept, not set back to the start.
    const double pausedAt = source_->audioSourcePlayer()->currentTime();
    EXPECT_GT(pausedAt, 0.0);
    source_->resume();
    EXPECT_FALSE(source_->paused());
    EXPECT_TRUE(source_->isPlaying());
    source_->stop();
    EXPECT_FALSE(source_->isPlaying());
    // Stopping clears the paused state too, so a stopped source is neither playing nor paused.
    EXPECT_FALSE(source_->paused());
    source_->rewind();
    // An exact comparison is possible because nothing is playing that could move the position.
    EXPECT_DOUBLE_EQ(source_->audioSourcePlayer()->currentTime(), 0.0);
}

TEST_F(LongAudioSourceTest, LoopCountDecidesWhenTheMusicEnds) {
    struct Case {
        int loops;
        bool playingAfterAWhile;
    };
    // A count of 0 or 1 comes to an end by itself, while -1 keeps repeating until it is stopped.
    const Case cases[] = {{0, false}, {1, false}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        delegate_.finished = 0;
        // From the second case on this is the path already loaded, so the same player is rewound
        // and used again with the new loop count.
        source_->load(short_);
        source_->setNumberOfLoops(c.loops);
        source_->play();
        EXPECT_TRUE(source_->isPlaying());
        if (c.playingAfterAWhile) {
            // 700 ms is more than four times the length of the 150 ms file, so music that did not
            // repeat would have ended by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_TRUE(source_->isPlaying());
            source_->stop();
            // Being stopped by a call is not reported as finishing.
            EXPECT_EQ(delegate_.finished, 0);
        } else {
            EXPECT_TRUE(waitFor([&] { return !source_->isPlaying(); }));
            // One report for the whole playback, not one for each pass. It is read as soon as
            // isPlaying turns false, so the callback must have been made by then.
            EXPECT_EQ(delegate_.finished, 1);
        }
    }
}

TEST_F(LongAudioSourceTest, SamePathIsNotReopenedAndAnotherPathIs) {
    source_->load(long_);
    CDMusicPlayer* first = source_->audioSourcePlayer();
    source_->play();
    // Lets the position move away from 0; otherwise the rewind by the next load could not be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source_->load(long_);  // pauses and rewinds
    EXPECT_EQ(source_->audioSourcePlayer(), first);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_DOUBLE_EQ(first->currentTime(), 0.0);
    // Loading the same path is no change of file, so the delegate hears nothing new.
    EXPECT_EQ(delegate_.changed, 1);
    source_->load(short_);
    EXPECT_NE(source_->audioSourcePlayer(), nullptr);
    EXPECT_EQ(source_->audioSourceFilePath(), short_);
    EXPECT_EQ(delegate_.changed, 2);
}

TEST_F(LongAudioSourceTest, AFileThatCannotBeOpenedLeavesNoPlayer) {
    // file() only builds the path and writes nothing, so the load below finds no file.
    const std::string missing = dir_.file("later.wav");
    source_->load(missing);
    // The state says loaded even though opening failed. Whether there is something to play shows
    // only in the player pointer.
    EXPECT_EQ(source_->state(), kCDLongSourceLoaded);
    EXPECT_EQ(source_->audioSourcePlayer(), nullptr);
    // This call and the four after it run without a player and must cope with that.
    source_->play();
    source_->pause();
    source_->rewind();
    source_->setVolume(0.3f);
    source_->setNumberOfLoops(-1);
    EXPECT_FALSE(source_->isPlaying());
    // The same path is not tried again, another one is.
    dir_.write("later.wav", music(0.5));
    source_->load(missing);
    // The file exists by now, but its path equals the last one tried, so the load makes no new
    // attempt.
    EXPECT_EQ(source_->audioSourcePlayer(), nullptr);
    // Six bytes hold the RIFF tag and half of the size field, which is too little for a header.
    source_->load(dir_.write("corrupt.wav", {'R', 'I', 'F', 'F', 0, 0}));
    EXPECT_EQ(source_->audioSourcePlayer(), nullptr);
    // A failed load does not spoil the source: a good file under another path works again.
    source_->load(long_);
    EXPECT_NE(source_->audioSourcePlayer(), nullptr);
}

TEST_F(LongAudioSourceTest, AHeaderDeclaringAnAbsurdRateLeavesNoPlayer) {
    // A few frames that claim rates far past any real file: the stream buffers
    // are sized from the rate, so such a file is refused at once.
    struct Case {
        int rate;
        bool plays;
    };
    // 384000 is still taken and 384001 is not, which pins the limit from both sides. The first
    // rate is the largest 32-bit signed value.
    const Case cases[] = {{2147483647, false}, {384001, false}, {384000, true}, {8000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        WavSpec spec;
        spec.sampleRate = c.rate;
        // The sample data stays small, so the cases differ in nothing but the declared rate.
        spec.frames = 1000;
        // The rate is part of the name because each case needs a path of its own; a repeated path
        // would not be opened again.
        const std::string path = dir_.write("rate-" + std::to_string(c.rate) + ".wav",
                                            audiotest::wavFile(spec));
        // A refused file has no player; one that was taken would have one, with
        // buffers sized from its rate.
        source_->load(path);
        EXPECT_EQ(source_->audioSourcePlayer() != nullptr, c.plays);
    }
}

TEST_F(LongAudioSourceTest, VolumeAndMute) {
    source_->setVolume(0.4f);  // before any file: only stored
    EXPECT_FLOAT_EQ(source_->volume(), 0.4f);
    source_->load(long_);
    // The volume stored before there was a player is handed over when the file is loaded.
    EXPECT_FLOAT_EQ(source_->audioSourcePlayer()->volume(), 0.4f);
    source_->setMute(true);
    // Muting sets the player to 0 but leaves the stored volume alone, so the next check still
    // reads 0.4.
    EXPECT_FLOAT_EQ(source_->audioSourcePlayer()->volume(), 0.0f);
    EXPECT_FLOAT_EQ(source_->volume(), 0.4f);
    source_->setVolume(0.6f);  // muted: the player stays silent
    EXPECT_FLOAT_EQ(source_->audioSourcePlayer()->volume(), 0.0f);
    source_->setMute(false);
    // Unmuting applies the latest stored volume, 0.6, not the 0.4 that was in force when the mute
    // began.
    EXPECT_FLOAT_EQ(source_->audioSourcePlayer()->volume(), 0.6f);
}

TEST_F(LongAudioSourceTest, DisabledSourceIgnoresPlayButNotResume) {
    source_->load(long_);
    source_->play();
    // Disabling a playing source stops it and also rewinds it, unlike a pause.
    source_->setEnabled(false);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_DOUBLE_EQ(source_->audioSourcePlayer()->currentTime(), 0.0);
    source_->play();
    EXPECT_FALSE(source_->isPlaying());
    // resume does not ask whether the source is enabled, so it starts the music that play has just
    // refused to start.
    source_->resume();
    EXPECT_TRUE(source_->isPlaying());
    source_->stop();
}

// Tests the manager together with the audio session. Both are shared objects that outlive a single
// test, so the session is reset before and after each one and the manager is ended afterwards. The
// manager is not made here: each test makes it by its first call, after preparing whatever the
// creation looks at.
class AudioManagerTest : public testing::Test {
protected:
    void SetUp() override {
        CDAudioSession::sharedInstance()->reset();
        // Stands in for the wait between attempts to activate the session, so retries cost no real
        // time and can be counted and added up. The function captures this fixture and must not be
        // called once the fixture is gone.
        CDAudioSession::sharedInstance()->setSleepFunction([this](double s) { slept_ += s; ++sleeps_; });
        long_ = dir_.write("long.wav", music(3.0));
        short_ = dir_.write("short.wav", music(0.15));
    }
    void TearDown() override {
        // The manager is ended first, while the session still has the state the manager worked
        // with.
        CDAudioManager::end();
        CDAudioSession::sharedInstance()->reset();
    }

    ScratchDir dir_{"manager"};
    std::string long_;
    std::string short_;
    double slept_ = 0.0;
    int sleeps_ = 0;
};

TEST_F(AudioManagerTest, CreationAnnouncesItselfAndPicksTheMode) {
    int announced = 0;
    // The observer has to be in place before the first call of sharedManager, since the
    // announcement is made during creation.
    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_AudioManagerInitialised,
                                                      [&](const std::string&) { ++announced; });
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // Asking again gives the same object and, as the count below shows, no second announcement.
    EXPECT_EQ(CDAudioManager::sharedManager(), manager);
    // The callback refers to a local variable, so it must not stay registered after the test.
    CDNotificationCenter::defaultCenter()->removeObserver(this);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(manager->mode(), kCDAudioModeSoloUnlessOtherAudio);
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(CDAudioSession::sharedInstance()->category(), kCDSessionCategorySoloAmbient);
    EXPECT_FALSE(CDAudioSession::sharedInstance()->isActive());  // only an interruption's end activates
    EXPECT_TRUE(manager->soundEngine()->functioning());
    // Channel 0 is the background music and channel 1 is the other one. Numbers outside 0 and 1
    // give null.
    EXPECT_EQ(manager->backgroundMusic(), manager->audioSourceForChannel(0));
    EXPECT_TRUE(manager->audioSourceForChannel(0)->backgroundMusic());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(manager->audioSourceForChannel(-1), nullptr);

    struct Mode {
        int mode;
        const char* category;
        bool music;
    };
    // Only the ambient mode gives up the music. The last entry, 9, is none of the named modes and
    // ends up with the solo ambient category and music allowed.
    const Mode modes[] = {
        {kCDAudioModeAmbient, kCDSessionCategoryAmbient, false},
        {kCDAudioModeSolo, kCDSessionCategorySoloAmbient, true},
        {kCDAudioModePlayback, kCDSessionCategoryPlayback, true},
        {kCDAudioModePlayAndRecord, kCDSessionCategoryPlayAndRecord, true},
        {kCDAudioModeSoloUnlessOtherAudio, kCDSessionCategorySoloAmbient, true},
        {9, kCDSessionCategorySoloAmbient, true},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        manager->setMode(m.mode);
        EXPECT_EQ(manager->audioSessionCategory(), m.category);
        EXPECT_EQ(CDAudioSession::sharedInstance()->category(), m.category);
        EXPECT_EQ(manager->willPlayBackgroundMusic(), m.music);
    }
}

TEST_F(AudioManagerTest, OtherAudioPlayingKeepsTheMusicSilentButNotEffects) {
    // Set before the manager exists, because the default mode looks at other audio only at
    // creation.
    CDAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    CDAudioManager* manager = CDAudioManager::sharedManager();
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(manager->audioSessionCategory(), kCDSessionCategoryAmbient);
    manager->playBackgroundMusic(long_, true);
    // The file is loaded and its loop count set as usual; just the start is left out.
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->backgroundMusic()->pause();
    // Resuming must not be a way around the rule that keeps the music silent.
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // The other application stopping later changes nothing: the mode was decided once.
    CDAudioSession::sharedInstance()->setOtherAudioPlaying(false);
    manager->playBackgroundMusic(long_, false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, BackgroundAndForegroundResumeOnlyMusicThatWasPlaying) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(long_, false);
    // The loop argument becomes a count: false gives 0, true gives -1.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    ASSERT_TRUE(manager->isBackgroundMusicPlaying());

    // Playing music pauses with the application and comes back with it.
    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());

    // Music the scripts stopped stays stopped.
    manager->stopBackgroundMusic();
    // Pausing music that is not playing must leave no mark, or the resume after it would start
    // music that was stopped on purpose.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    // Music that finished stays finished.
    manager->playBackgroundMusic(short_, false);
    // Waits for the short file to run out by itself, so that the pause below meets finished rather
    // than stopped music.
    ASSERT_TRUE(waitFor([&] { return !manager->isBackgroundMusicPlaying(); }));
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    manager->playBackgroundMusic(long_, true);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    manager->rewindBackgroundMusic();
    // Rewinding moves the position without interrupting playback.
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->stopBackgroundMusic();
}

TEST_F(AudioManagerTest, SamePathPlaysAgainFromTheStart) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(long_, false);
    CDMusicPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    // Half-way through the three seconds: played again from the start, the
    // position is behind that unless this thread stalls for as long again.
    ASSERT_TRUE(waitFor([&] { return player->currentTime() >= 1.5; }));
    const double before = player->currentTime();
    manager->playBackgroundMusic(long_, true);
    // The path is the same, so the player is kept and only its position goes back.
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_LT(player->currentTime(), before);
    // Preloading another path replaces the player and leaves the new music waiting, even though
    // the old one was playing.
    manager->preloadBackgroundMusic(short_);
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MuteAndEnableReachTheEngineAndBothChannels) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // One call on the manager must reach three places: the engine and the two channels.
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    manager->playBackgroundMusic(long_, false);  // muted: loaded, not played
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    EXPECT_FALSE(manager->soundEngine()->mute());
    // Enabling is passed on in the same way; the checks take the engine and a channel as samples.
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->enabled());
    manager->setEnabled(true);
    EXPECT_TRUE(manager->audioSourceForChannel(0)->enabled());
}

TEST_F(AudioManagerTest, InterruptionReleasesAndRestoresTheContext) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDAudioSession* session = CDAudioSession::sharedInstance();
    manager->playBackgroundMusic(long_, true);
    ASSERT_TRUE(CDSoundEngine::hasCurrentContext());

    // The start of an interruption takes away the context, marks the session inactive and halts
    // the music.
    session->beginInterruption();
    EXPECT_TRUE(manager->interrupted());
    EXPECT_FALSE(CDSoundEngine::hasCurrentContext());
    EXPECT_FALSE(manager->audioSessionActive());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());  // the system paused the player
    session->beginInterruption();  // a second one changes nothing
    EXPECT_TRUE(manager->interrupted());

    // Three failures make three retries, each after a wait of 0.5 seconds, so the sum is 1.5. The
    // fourth attempt succeeds.
    session->failNextActivations(3);
    session->endInterruption();
    EXPECT_FALSE(manager->interrupted());
    EXPECT_TRUE(manager->audioSessionActive());
    EXPECT_EQ(sleeps_, 3);
    EXPECT_DOUBLE_EQ(slept_, 1.5);
    EXPECT_TRUE(CDSoundEngine::hasCurrentContext());
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());  // the music channel plays again

    // An end without a beginning does nothing; activation gives up after ten retries.
    session->endInterruption();
    EXPECT_EQ(sleeps_, 3);
    session->beginInterruption();
    // More failures than the ten retries can outlast, so the count rises from 3 to 13 and the
    // session stays inactive.
    session->failNextActivations(100);
    session->endInterruption();
    EXPECT_EQ(sleeps_, 3 + 10);
    EXPECT_FALSE(manager->audioSessionActive());
    // The context comes back even though activation failed.
    EXPECT_TRUE(CDSoundEngine::hasCurrentContext());
    manager->stopBackgroundMusic();
}

TEST_F(AudioManagerTest, AFailedPlayWithoutContextRestoresIt) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDSoundEngine* engine = manager->soundEngine();
    // 2205 samples are a tenth of a second. At two bytes each, the size passed below is 4410.
    std::vector<std::int16_t> tone = audiotest::sineTone(2205, 1, 22050, 440.0, 8000.0);
    ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), 0x1101, static_cast<int>(tone.size() * 2), 22050));
    // The manager is interrupted, but the context was lost without it being cleared.
    manager->audioSessionInterrupted();
    ASSERT_FALSE(CDSoundEngine::hasCurrentContext());
    // This play is lost, but its failure makes the manager end the interruption and restore the
    // context. The caller has to play again to hear the sound.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_TRUE(CDSoundEngine::hasCurrentContext());
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
}

TEST_F(AudioManagerTest, AutomaticResignHandlingStopsAndResumesChannels) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // With true the manager acts on the application's notifications by itself, so the test only
    // posts them and looks at the result.
    manager->setResignBehavior(kCDResignStopAndResume, true);
    manager->playBackgroundMusic(long_, true);
    manager->audioSourceLoad(short_, 1);  // loaded, not playing
    CDNotificationCenter::defaultCenter()->postNotification(kCDApplicationWillResignActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // The mark is set only on a channel that was playing, and it decides which channels start
    // again later. Channel 1 is loaded but idle, so it must not get one.
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->systemPaused());
    // While the application is inactive the session is switched to the ambient category.
    EXPECT_EQ(CDAudioSession::sharedInstance()->category(), kCDSessionCategoryAmbient);
    CDNotificationCenter::defaultCenter()->postNotification(kCDApplicationDidBecomeActive);
    // The resumed music comes from the mark set above; channel 1 had none and stays quiet.
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->isPlaying());
    CDNotificationCenter::defaultCenter()->postNotification(kCDApplicationWillTerminate);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, AsynchronousCreation) {
    // This half needs a process in which no manager counts as made yet. Otherwise it is skipped
    // and only the check at the end remains.
    if (CDAudioManager::sharedManagerState() == kCDManagerUninitialised) {
        int announced = 0;
        CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_AudioManagerInitialised,
                                                          [&](const std::string&) { ++announced; });
        CDAudioManager::initAsynchronously(kCDAudioModeAmbient);
        // initAsynchronously may return before the manager is ready, so the state is polled until
        // creation is done.
        EXPECT_TRUE(waitFor([] { return CDAudioManager::sharedManagerState() == kCDManagerInitialised; }));
        EXPECT_EQ(CDAudioManager::sharedManager()->mode(), kCDAudioModeAmbient);
        CDAudioManager::end();
        CDNotificationCenter::defaultCenter()->removeObserver(this);
        EXPECT_EQ(announced, 1);
        // Puts the default mode back for the next creation, since the check at the end expects it.
        CDAudioManager::configure(kCDAudioModeSoloUnlessOtherAudio);
    }
    // Once a manager was made, asking again does nothing.
    CDAudioManager::initAsynchronously(kCDAudioModeAmbient);
    // The mode tells whether the second request was taken: ambient would mean it was, the default
    // means it was ignored.
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), kCDAudioModeSoloUnlessOtherAudio);
}

}  // namespace
