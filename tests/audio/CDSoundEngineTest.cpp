// CDSoundEngineTest.cpp: the sound engine on the silent output: source rotation, groups,
// buffers, gain and the effect transport.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "AudioTestSupport.h"
#include "CDConfig.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace {

using audiotest::sineTone;

// Gives each test an engine of its own, built in SetUp and released in TearDown. A test fills a
// buffer with loadTone and starts it with playSound, which answers with a source id that playing()
// can query or with one of the reserved ids kCDNoSource and kCDSoundMuted.
class SoundEngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine_ = new CDSoundEngine();
        // A fatal failure here keeps the test body from running, but TearDown still runs, so
        // engine_ has to be set before the first assertion.
        ASSERT_TRUE(engine_->init());
        ASSERT_TRUE(engine_->functioning()) << "the silent output should always open";
    }
    void TearDown() override {
        // Drained before the engine is released, so that sound sources waiting in the pool go
        // while the engine they hand their source back to still exists.
        audiotest::drainAutoreleasePool();
        engine_->release();
    }

    // A tone long enough to still play while a test looks at it.
    bool loadTone(int soundId, double seconds = 2.0) {
        const int rate = 22050;
        // With the default two seconds this makes 22050 * 2 = 44100 samples. The size passed below
        // counts bytes, so it is 88200.
        const auto samples = sineTone(static_cast<int>(rate * seconds), 1, rate, 440.0, 8000.0);
        return engine_->loadBufferFromData(soundId, samples.data(), kCDFormatMono16,
                                           static_cast<int>(samples.size() * sizeof(std::int16_t)), rate);
    }

    // A paused source counts as not playing, just like a stopped one. Tests that must tell the two
    // apart compare sourceState directly.
    bool playing(std::uint32_t id) const { return engine_->sourceState(id) == kCDSourceStatePlaying; }

    CDSoundEngine* engine_ = nullptr;
};

TEST_F(SoundEngineTest, ThirtyThirdPlayTakesTheFirstSourceAgainAndRestartsIt) {
    // The test fills every source through group 0, which works only while one group holds them
    // all.
    ASSERT_EQ(engine_->sourceTotal(), kCDSourceLimit);
    ASSERT_EQ(engine_->sourceGroupTotal(), 1);
    ASSERT_TRUE(loadTone(0));
    ASSERT_TRUE(loadTone(1));

    std::vector<std::uint32_t> ids;
    for (int i = 0; i < kCDSourceLimit; ++i) {
        // Looped, so that no source falls idle by itself before all of them are taken.
        ids.push_back(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
        ASSERT_NE(ids.back(), kCDNoSource);
        ASSERT_NE(ids.back(), kCDSoundMuted);
    }
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), ids.size());
    for (std::uint32_t id : ids) EXPECT_TRUE(playing(id));

    // The first source is paused so that the restart by the 33rd play is visible.
    engine_->pauseSound(ids[0]);
    ASSERT_EQ(engine_->sourceState(ids[0]), kCDSourceStatePaused);
    // All sources are taken and the group may be interrupted, so the play takes over the source
    // that was started longest ago instead of failing.
    const std::uint32_t again = engine_->playSound(1, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(again, ids[0]);
    EXPECT_TRUE(playing(again));
    // The 34th goes on in turn.
    EXPECT_EQ(engine_->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), ids[1]);
}

TEST_F(SoundEngineTest, NonInterruptibleGroupRefusesWhenAllMembersPlay) {
    const int sizes[] = {2, 30};
    // 2 + 30 uses up all 32 sources. Two looping plays are then enough to fill group 0.
    ASSERT_TRUE(engine_->defineSourceGroups(sizes, 2));
    engine_->setSourceGroupNonInterruptible(0, true);
    ASSERT_TRUE(loadTone(0));
    const std::uint32_t a = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const std::uint32_t b = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(a, b);
    // The refusal must also leave the two running sources alone, which the next two checks
    // confirm.
    EXPECT_EQ(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kCDNoSource);
    EXPECT_TRUE(playing(a));
    EXPECT_TRUE(playing(b));
    // Once a member stops it is free again.
    engine_->stopSound(a);
    // The other member still loops, so the only source the group can give is the one just stopped.
    EXPECT_EQ(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), a);
    // The other group is unaffected.
    EXPECT_NE(engine_->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
}

TEST_F(SoundEngineTest, GroupDefinitionsBeyondTheSourcesAreCutDown) {
    const int sizes[] = {30, 10, -4, 5};
    // Sizes are served in order from 32 sources: 30 go to group 0, the 10 asked for by group 1
    // shrink to 2, -4 counts as none and 5 finds nothing left. The call still succeeds.
    ASSERT_TRUE(engine_->defineSourceGroups(sizes, 4));
    ASSERT_TRUE(loadTone(0));
    // Group 1 holds only the two sources left after group 0; groups 2 and 3 hold none.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 6; ++i) seen.insert(engine_->playSound(0, 1, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(engine_->playSound(0, 2, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
    EXPECT_EQ(engine_->playSound(0, 3, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
    // Four groups were defined, so 4 and -1 are out of range. They give the same answer as a group
    // without sources.
    EXPECT_EQ(engine_->playSound(0, 4, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
    EXPECT_EQ(engine_->playSound(0, -1, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
}

TEST_F(SoundEngineTest, LockedSourceIsNeverChosenForEffects) {
    ASSERT_TRUE(loadTone(0));
    CDSoundSource* held = engine_->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    // This reference is paired with the release below and keeps the sound source, and with it the
    // lock, alive during the plays.
    held->retain();
    // Three full rounds, 96 plays, so the rotation comes past the locked source more than once.
    for (int i = 0; i < 3 * kCDSourceLimit; ++i) {
        EXPECT_NE(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), held->sourceId());
    }
    // Releasing the sound source hands its source back.
    const std::uint32_t freed = held->sourceId();
    // The id was copied first because the object may be gone after this call. The drain then drops
    // what the pool still holds.
    held->release();
    audiotest::drainAutoreleasePool();
    bool seenAgain = false;
    for (int i = 0; i < kCDSourceLimit; ++i) {
        // The || stops further plays once the id has turned up; one round of the rotation is
        // enough to reach it.
        seenAgain = seenAgain || engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false) == freed;
    }
    EXPECT_TRUE(seenAgain);
}

TEST_F(SoundEngineTest, SilencedGroupReportsMutedAndStopsItsSources) {
    ASSERT_TRUE(loadTone(0));
    const std::uint32_t id = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_TRUE(playing(id));
    // True silences the group and false lets it sound again, so the flag reads as "silenced"
    // throughout this test.
    engine_->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine_->sourceGroupEnabled(0));
    EXPECT_FALSE(playing(id));
    EXPECT_EQ(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine_->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine_->sourceGroupEnabled(0));
    EXPECT_NE(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    // No group 7 exists; the query answers false for it.
    EXPECT_FALSE(engine_->sourceGroupEnabled(7));
}

TEST_F(SoundEngineTest, PauseResumeAndStopOfEffects) {
    ASSERT_TRUE(loadTone(0));
    const std::uint32_t id = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_TRUE(playing(id));

    engine_->resumeSound(id);  // playing: nothing happens
    EXPECT_TRUE(playing(id));
    engine_->pauseSound(id);
    EXPECT_EQ(engine_->sourceState(id), kCDSourceStatePaused);
    engine_->resumeSound(id);
    EXPECT_TRUE(playing(id));
    engine_->stopSound(id);
    EXPECT_EQ(engine_->sourceState(id), kCDSourceStateStopped);
    engine_->resumeSound(id);  // stopped: stays stopped
    EXPECT_EQ(engine_->sourceState(id), kCDSourceStateStopped);

    // The rotation moves on to another source, so the first one stays stopped and can serve as the
    // control for resumeAllSounds below.
    const std::uint32_t other = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine_->pauseAllSounds();
    EXPECT_EQ(engine_->sourceState(other), kCDSourceStatePaused);
    engine_->resumeAllSounds();
    EXPECT_TRUE(playing(other));
    // Resuming everything revives paused sources only; one stopped earlier must not start again.
    EXPECT_EQ(engine_->sourceState(id), kCDSourceStateStopped);
    engine_->stopAllSounds();
    EXPECT_FALSE(playing(other));

    // The reserved ids and names that are no source reach the library and are ignored.
    for (std::uint32_t stale : {kCDSoundMuted, kCDNoSource, 0u, 123456u}) {
        engine_->stopSound(stale);
        engine_->pauseSound(stale);
        engine_->resumeSound(stale);
    }
}

TEST_F(SoundEngineTest, DisabledEngineAndUnloadedSoundsReportMuted) {
    // A bad sound id reports muted, whereas a bad group reports kCDNoSource.
    EXPECT_EQ(engine_->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);  // never loaded
    EXPECT_EQ(engine_->playSound(-1, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    EXPECT_EQ(engine_->playSound(5000, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    ASSERT_TRUE(loadTone(0));
    const std::uint32_t id = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine_->setEnabled(false);
    // Disabling stops what already sounds, not just later plays.
    EXPECT_FALSE(playing(id));
    EXPECT_EQ(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine_->setEnabled(true);
    EXPECT_NE(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
}

TEST_F(SoundEngineTest, BufferTableGrowsInStepsOfSixteenUpToALimit) {
    struct Case {
        int soundId;
        int totalAfter;
    };
    // The table grows to the next multiple of 16 that holds the id: 64 needs 65 slots and gives
    // 80, 100 needs 101 and gives 112. Id 90 then fits already, so the total stays.
    const Case cases[] = {{64, 80}, {80, 96}, {100, 112}, {90, 112}};
    EXPECT_EQ(engine_->bufferTotal(), 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundId);
        EXPECT_TRUE(loadTone(c.soundId, 0.1));
        EXPECT_EQ(engine_->bufferTotal(), c.totalAfter);
        EXPECT_TRUE(engine_->validateBufferId(c.soundId));
    }
    // Ids a script could use to make the table huge are refused.
    EXPECT_FALSE(loadTone(CDSoundEngine::kMaxSoundId, 0.1));
    EXPECT_FALSE(loadTone(-1, 0.1));
    // The refused ids must not have grown the table on their way out.
    EXPECT_EQ(engine_->bufferTotal(), 112);
}

TEST_F(SoundEngineTest, BufferFactsAndDurations) {
    const int rate = 8000;
    // One second of sound: 8000 frames * 2 channels * 2 bytes = 32000 bytes. The 8-bit mono buffer
    // needs only 8000 for the same time.
    std::vector<unsigned char> stereo16(static_cast<size_t>(rate) * 4, 0x10);
    std::vector<unsigned char> mono8(static_cast<size_t>(rate), 0x80);
    ASSERT_TRUE(engine_->loadBufferFromData(0, stereo16.data(), kCDFormatStereo16, static_cast<int>(stereo16.size()), rate));
    ASSERT_TRUE(engine_->loadBufferFromData(1, mono8.data(), kCDFormatMono8, static_cast<int>(mono8.size()), rate));
    EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(0), 1.0f);
    EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(1), 1.0f);
    EXPECT_EQ(engine_->bufferSizeInBytes(0), rate * 4);
    EXPECT_EQ(engine_->bufferFrequencyInHertz(1), rate);
    // Buffers without data answer -1 to each of these queries, and so does a negative id.
    EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(2), -1.0f);
    EXPECT_EQ(engine_->bufferSizeInBytes(2), -1);
    EXPECT_EQ(engine_->bufferFrequencyInHertz(-3), -1);

    // No data marks the buffer failed; a later good load recovers it.
    EXPECT_FALSE(engine_->loadBufferFromData(1, nullptr, kCDFormatMono8, 10, rate));
    EXPECT_FALSE(engine_->validateBufferId(1));
    EXPECT_TRUE(engine_->loadBufferFromData(1, mono8.data(), kCDFormatMono8, static_cast<int>(mono8.size()), rate));
    EXPECT_TRUE(engine_->validateBufferId(1));
}

TEST_F(SoundEngineTest, UnloadingStopsTheSourcesThatPlayTheBuffer) {
    ASSERT_TRUE(loadTone(0));
    const std::uint32_t id = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_TRUE(playing(id));
    EXPECT_TRUE(engine_->unloadBuffer(0));
    // The source loops and would not end by itself, so its stop comes from the unload.
    EXPECT_FALSE(playing(id));
    EXPECT_FALSE(engine_->validateBufferId(0));
    EXPECT_EQ(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    EXPECT_FALSE(engine_->unloadBuffer(-1));
    // The table starts with 64 entries, 0 to 63, so this is the first id past its end.
    EXPECT_FALSE(engine_->unloadBuffer(64));
    ASSERT_TRUE(loadTone(0));
    EXPECT_NE(engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
}

TEST_F(SoundEngineTest, MasterGainSurvivesMuting) {
    EXPECT_TRUE(engine_->getGainWorks());
    engine_->setMasterGain(0.5f);
    engine_->setMute(true);
    EXPECT_TRUE(engine_->mute());
    // masterGain gives the level that was set, not the one heard, so muting does not show in it.
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);
    engine_->setMute(false);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);

    engine_->setMute(true);
    // A level set while muted is kept and is the one in force after unmuting.
    engine_->setMasterGain(0.3f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.3f);
    engine_->setMute(false);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.3f);
}

}  // namespace
