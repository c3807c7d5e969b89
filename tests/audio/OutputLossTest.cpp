// OutputLossTest.cpp: an output device lost while the game runs (headphones unplugged,
// the sound server restarted): the effects and the music go on on the default device.
//
// Each case runs this executable again (the DISABLED_ tests are those children): the
// sound library reads its configuration once per process, and what is logged is seen
// from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "CDAudioManager.h"
#include "CDAudioSession.h"
#include "CDBufferManager.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"
#include "support/ChildProcess.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;

// Stands in for the sound library's answer: a device is connected until the test loses
// it; those opened afterwards are connected. Its owner (the effects engine, or the music's
// output) is told once that a lost device is lost, keeps that, and closes it once it has
// another: the address is then forgotten, as a device opened later may be given it.
// Records whether a device was asked about on a thread other than the test's (the
// music's streaming thread) and found connected since the last loss.
struct FakeDevices {
    std::mutex mutex;
    std::set<void*> seen;
    std::set<void*> lost;
    bool askedElsewhere = false;
    std::thread::id testThread = std::this_thread::get_id();

    static FakeDevices& instance() {
        static FakeDevices devices;
        return devices;
    }
    static bool connected(void* device) {
        FakeDevices& d = instance();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.lost.erase(device) > 0) {
            d.seen.erase(device);
            return false;
        }
        d.seen.insert(device);
        if (std::this_thread::get_id() != d.testThread) d.askedElsewhere = true;
        return true;
    }
    void loseAll() {
        std::lock_guard<std::mutex> lock(mutex);
        lost.insert(seen.begin(), seen.end());
        seen.clear();
        askedElsewhere = false;
    }
    // Whether the music's thread asked about a device opened after the loss.
    bool musicOnANewDevice() {
        std::lock_guard<std::mutex> lock(mutex);
        return askedElsewhere;
    }
};

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A mono effect, or a stereo song, of `frames` frames at 22,050 Hz, written as a WAV file.
std::string writeEffect(const ScratchDir& dir, const char* name, int frames) {
    WavSpec spec;
    spec.frames = frames;
    return dir.write(name, audiotest::wavFile(spec));
}
std::string writeSong(const ScratchDir& dir, const char* name, int frames) {
    WavSpec spec;
    spec.channels = 2;
    spec.frames = frames;
    return dir.write(name, audiotest::wavFile(spec));
}

// Runs the child test of that name with the environment given.
ChildRun runChild(const std::string& child, const std::vector<std::string>& environment) {
    return runCapturingOutput(
        "/proc/self/exe", {"--gtest_filter=DISABLED_OutputLossChild." + child, "--gtest_also_run_disabled_tests"},
        environment);
}

// The folder the wave driver writes into (see writeToFolderConfig), made in the folder
// the parent gave the child.
std::string childOutputFolder() {
    const char* root = std::getenv("OUTPUT_LOSS_DIR");
    if (root == nullptr) return "";
    const std::string out = std::string(root) + "/out";
    std::filesystem::create_directories(out);
    return out;
}

// The game's audio facade, with the fake devices telling whether a device is connected.
struct Facade {
    GameAudio::SimpleAudioEngine* audio;
    GameAudio::Platform::SimpleAudioEngine* platform;
    CDSoundEngine* engine;
};
Facade facadeWithFakeDevices() {
    CDSoundEngine::setOutputConnectedProbe(&FakeDevices::connected);
    auto* platform = GameAudio::Platform::SimpleAudioEngine::sharedEngine();
    return {GameAudio::SimpleAudioEngine::sharedEngine(), platform, platform->soundEngine()};
}

const char* const kReopenedLine = "audio: the sound output device was lost; sound plays on the default device again";

// Was: nothing looked at the device after it was opened. Effects played on the lost
// device into nowhere, the music streamed on into it, and a change of music kept it:
// silence until the game was restarted.
TEST(OutputLoss, ALostDeviceIsReplacedAndEffectsAndMusicGoOn) {
    const ChildRun run = runChild("LoseTheDevice", {"ALSOFT_DRIVERS=null"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countOf(run.output, kReopenedLine), 1) << run.output;
}

TEST(DISABLED_OutputLossChild, LoseTheDevice) {
    CDAudioSession::sharedInstance()->reset();
    ScratchDir dir("output-loss");
    const std::string effect = writeEffect(dir, "hit.wav", 22050 * 2);
    const std::string looped = writeEffect(dir, "hum.wav", 22050 * 2);
    const std::string song = writeSong(dir, "song.wav", 22050 * 20);
    const std::string next = writeSong(dir, "next.wav", 22050 * 20);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_TRUE(engine->functioning());
    audio->preloadEffect(effect.c_str());
    audio->setEffectsVolume(0.5f);
    ASSERT_NE(audio->playEffect(looped.c_str(), true), kCDSoundMuted);
    audio->playBackgroundMusic(song.c_str(), true);
    CDMusicPlayer* player = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.5; }));
    // The other music channel, paused when the device goes: it shares the music's
    // output, and finds the loss only when it plays again.
    CDLongAudioSource* paused = platform->audioManager()->audioSourceLoad(next, 1);
    paused->play();
    CDMusicPlayer* pausedPlayer = paused->audioSourcePlayer();
    ASSERT_NE(pausedPlayer, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return pausedPlayer->currentTime() > 0.3; }));
    paused->pause();
    const double pausedAt = pausedPlayer->currentTime();
    void* const lostContext = engine->openALContext();

    devices.loseAll();
    const double lostAt = player->currentTime();

    // The music moves to a device of its own, going on from about where it was rather
    // than from its start, and keeps playing.
    EXPECT_TRUE(audiotest::waitFor([&] { return devices.musicOnANewDevice(); }));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_GE(player->currentTime(), lostAt - 0.5);

    // The effects find the same loss only when one is started, maybe long after: it is
    // not told again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    // The next effect started finds the loss: it plays, on another device, and so does
    // an effect loaded before the loss, at the volume the effects had.
    const unsigned int played = audio->playEffect(effect.c_str());
    ASSERT_NE(played, kCDSoundMuted);
    ASSERT_NE(played, kCDNoSource);
    EXPECT_NE(engine->openALContext(), lostContext);
    EXPECT_EQ(engine->sourceState(played), kCDSourceStatePlaying);
    EXPECT_TRUE(engine->validateBufferId(platform->bufferManager()->bufferForFile(effect, false)));
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    for (int i = 0; i < 40; ++i) {
        const unsigned int another = audio->playEffect(i % 2 == 0 ? effect.c_str() : looped.c_str());
        EXPECT_NE(another, kCDSoundMuted) << i;
        audio->stopEffect(another);
    }

    // The paused channel plays on from where it was, on the new device.
    paused->resume();
    EXPECT_TRUE(paused->isPlaying());
    EXPECT_GE(pausedPlayer->currentTime(), pausedAt - 0.05);
    EXPECT_TRUE(audiotest::waitFor([&] { return pausedPlayer->currentTime() > pausedAt + 0.3; }));
    paused->stop();

    // A change of music plays on too.
    audio->playBackgroundMusic(next.c_str(), false);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    CDMusicPlayer* nextPlayer = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(nextPlayer, nullptr);
    EXPECT_TRUE(audiotest::waitFor([&] { return nextPlayer->currentTime() > 0.2; }));

    GameAudio::Platform::SimpleAudioEngine::end();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}

// The library's own answer: a device whose output cannot be written is disconnected by
// the library, and a sound started afterwards finds it so.
TEST(OutputLoss, TheLibrarysDisconnectIsNoticed) {
    ScratchDir dir("output-disconnect");
    const std::string config = dir.file("alsoft.conf");
    std::ofstream(config) << "[wave]\nfile = /dev/full\n";
    const ChildRun run = runChild("WriteToAFullDevice", {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(countOf(run.output, kReopenedLine), 1) << run.output;
}

TEST(DISABLED_OutputLossChild, WriteToAFullDevice) {
    auto* engine = new CDSoundEngine();
    engine->init();
    ASSERT_TRUE(engine->functioning());
    const auto tone = audiotest::sineTone(2205, 1, 22050, 440.0, 1000.0);
    ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), kCDFormatMono16, static_cast<int>(tone.size() * 2), 22050));
    void* const first = engine->openALContext();
    EXPECT_TRUE(audiotest::waitFor([&] {
        engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return engine->openALContext() != first;
    }));
    engine->release();
}


const char* const kNoDeviceLine = "audio: the sound output device was lost and no other could be opened";

// The library's file-writing driver opens its file when a device opens: with its folder
// gone no device can be opened, and with the folder back one can again.
std::string writeToFolderConfig(const ScratchDir& dir) {
    const std::string config = dir.file("alsoft.conf");
    std::ofstream(config) << "[wave]\nfile = " << dir.file("out/sound.wav") << "\n";
    return config;
}

// Runs the child test of that name on the file-writing driver, its folder in dir: the
// child takes the device away and gives it back by removing and making the folder.
ChildRun runChildOnADeviceThatComesAndGoes(const std::string& child, const ScratchDir& dir) {
    return runChild(child, {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + writeToFolderConfig(dir),
                            "OUTPUT_LOSS_DIR=" + dir.path()});
}

// Was untested: a lost device with none to be had in its place. The effects report that
// nothing plays (as with no device at all), every other call is safe, the music keeps its
// time silently, and a device that comes back later is taken by both.
TEST(OutputLoss, NoDeviceAfterALossThenOneComesBack) {
    ScratchDir dir("output-none");
    const ChildRun run = runChildOnADeviceThatComesAndGoes("NoDeviceThenOne", dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countOf(run.output, kNoDeviceLine), 1) << run.output;
    EXPECT_EQ(countOf(run.output, kReopenedLine), 1) << run.output;
}

TEST(DISABLED_OutputLossChild, NoDeviceThenOne) {
    const std::string out = childOutputFolder();
    ASSERT_FALSE(out.empty());
    CDAudioSession::sharedInstance()->reset();
    ScratchDir dir("output-none-child");
    const std::string effect = writeEffect(dir, "hit.wav", 22050);
    const std::string other = writeEffect(dir, "other.wav", 22050);
    const std::string song = writeSong(dir, "song.wav", 22050 * 30);
    const std::string next = writeSong(dir, "next.wav", 22050 * 30);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_TRUE(engine->functioning());
    ASSERT_NE(audio->playEffect(effect.c_str()), kCDSoundMuted);
    CDSoundSource* held = platform->soundSourceForFile(effect);
    ASSERT_NE(held, nullptr);
    held->retain();
    audio->playBackgroundMusic(song.c_str(), true);
    CDMusicPlayer* player = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.3; }));
    void* const lostContext = engine->openALContext();

    std::filesystem::remove_all(out);
    devices.loseAll();

    // Nothing plays, and the effects say so rather than naming a source.
    EXPECT_EQ(audio->playEffect(effect.c_str()), kCDSoundMuted);
    EXPECT_EQ(audio->playEffect(effect.c_str(), true), kCDSoundMuted);
    EXPECT_EQ(audio->playEffect(other.c_str()), kCDSoundMuted);
    EXPECT_FALSE(held->play());
    EXPECT_NE(held->lastError(), 0);
    audio->stopEffect(kCDSoundMuted);
    audio->pauseAllEffects();
    audio->resumeAllEffects();
    audio->stopAllEffects();
    audio->setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.25f);
    audio->unloadEffect(other.c_str());
    audio->preloadEffect(other.c_str());

    // The music keeps its time without a device, through the calls a game makes.
    const double lostAt = player->currentTime();
    EXPECT_TRUE(audiotest::waitFor([&] { return player->currentTime() > lostAt + 0.6; }));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->setBackgroundMusicVolume(0.5f);
    audio->playBackgroundMusic(next.c_str(), true);
    player = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.6; }));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(devices.musicOnANewDevice());

    // A device can be had again: the next effect takes it, and the music on its thread.
    std::filesystem::create_directories(out);
    unsigned int played = kCDSoundMuted;
    EXPECT_TRUE(audiotest::waitFor([&] {
        played = audio->playEffect(effect.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return played != kCDSoundMuted;
    }));
    EXPECT_NE(played, kCDNoSource);
    EXPECT_NE(engine->openALContext(), lostContext);
    EXPECT_EQ(engine->sourceState(played), kCDSourceStatePlaying);
    EXPECT_NE(audio->playEffect(other.c_str()), kCDSoundMuted);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.25f);
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    held->release();
    EXPECT_TRUE(audiotest::waitFor([&] { return devices.musicOnANewDevice(); }));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);

    GameAudio::Platform::SimpleAudioEngine::end();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}


// Was: a sound source held across a loss got a fresh source on the new device with no
// sound attached and the library's defaults: its play reported success and nothing
// played, a muted one sounded at full gain. Now it keeps its sound and its settings; one
// whose sound was loaded from data, which the lost device took with it, reports that
// it cannot play.
TEST(OutputLoss, SoundSourcesHeldAcrossALossKeepTheirSoundAndSettings) {
    const ChildRun run = runChild("HoldSoundSources", {"ALSOFT_DRIVERS=null"});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DISABLED_OutputLossChild, HoldSoundSources) {
    ScratchDir dir("output-loss-sources");
    const std::string file = writeEffect(dir, "hum.wav", 22050 * 2);
    const auto tone = audiotest::sineTone(22050, 1, 22050, 440.0, 1000.0);

    FakeDevices& devices = FakeDevices::instance();
    CDSoundEngine::setOutputConnectedProbe(&FakeDevices::connected);
    auto* engine = new CDSoundEngine();
    engine->init();
    ASSERT_TRUE(engine->functioning());
    ASSERT_TRUE(engine->loadBuffer(0, file.c_str()));
    const auto loadData = [&](int soundId) {
        return engine->loadBufferFromData(soundId, tone.data(), kCDFormatMono16, static_cast<int>(tone.size() * 2),
                                          22050);
    };
    ASSERT_TRUE(loadData(1));
    ASSERT_TRUE(loadData(2));
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);

    struct Held {
        int soundId;
        float pitch, gain, pan;
        bool looping, muted;
        CDSoundSource* source = nullptr;
    };
    Held held[] = {{0, 1.5f, 0.4f, 0.5f, true, false},
                   {0, 0.75f, 0.6f, -0.25f, false, true},
                   {1, 1.25f, 0.3f, 0.0f, true, false},
                   {2, 1.0f, 1.0f, 0.0f, false, false}};
    for (Held& h : held) {
        h.source = engine->soundSourceForSound(h.soundId, 0);
        ASSERT_NE(h.source, nullptr);
        h.source->retain();
        h.source->setPitch(h.pitch);
        h.source->setGain(h.gain);
        h.source->setPan(h.pan);
        h.source->setLooping(h.looping);
        h.source->setMute(h.muted);
        EXPECT_TRUE(h.source->play());
    }
    void* const lostContext = engine->openALContext();

    // Starting a held source finds the loss as an effect does.
    devices.loseAll();
    EXPECT_TRUE(held[0].source->play());
    ASSERT_NE(engine->openALContext(), lostContext);
    EXPECT_TRUE(held[0].source->isPlaying());

    for (Held& h : held) {
        SCOPED_TRACE(testing::Message() << "sound " << h.soundId << (h.muted ? ", muted" : ""));
        CDSoundSource* s = h.source;
        EXPECT_EQ(s->soundId(), h.soundId);
        EXPECT_FLOAT_EQ(s->pitch(), h.pitch);
        EXPECT_FLOAT_EQ(s->pan(), h.pan);
        EXPECT_EQ(s->looping(), h.looping);
        EXPECT_TRUE(s->mute() == h.muted);
        // A muted source reports the gain it will have again; unmuted, it has it.
        EXPECT_FLOAT_EQ(s->gain(), h.gain);
        s->setMute(false);
        EXPECT_FLOAT_EQ(s->gain(), h.gain);
        s->setMute(h.muted);
        if (h.soundId == 0) {
            EXPECT_TRUE(s->play());
            EXPECT_TRUE(s->isPlaying());
            EXPECT_TRUE(s->stop());
        } else {
            // Its samples are gone: the engine has the sound no more, and the source
            // says it cannot play until a sound is set again.
            EXPECT_FALSE(engine->validateBufferId(h.soundId));
            EXPECT_EQ(engine->playSound(h.soundId, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
            EXPECT_FALSE(s->play());
            EXPECT_NE(s->lastError(), 0);
            EXPECT_FALSE(s->isPlaying());
        }
    }
    ASSERT_TRUE(loadData(1));
    held[2].source->setSoundId(1);
    EXPECT_TRUE(held[2].source->play());
    EXPECT_TRUE(held[2].source->isPlaying());

    // Lost again: the source whose sound was never given again still cannot play (it
    // was not taken for one that never had samples), nor can the one given data again.
    void* const secondContext = engine->openALContext();
    devices.loseAll();
    EXPECT_TRUE(audiotest::waitFor([&] {
        engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return engine->openALContext() != secondContext;
    }));
    for (const Held& h : held) {
        SCOPED_TRACE(testing::Message() << "again, sound " << h.soundId);
        EXPECT_EQ(h.source->play(), h.soundId == 0);
    }
    // The sources stay the callers': effects never take them.
    for (int i = 0; i < 40; ++i) {
        const unsigned int played = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        for (const Held& h : held) EXPECT_NE(played, h.source->sourceId()) << i;
    }

    for (Held& h : held) h.source->release();
    engine->release();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}

// Was: music that had no device since a loss and was resumed on the game's thread once
// one could be opened moved to it there, and left the music's output selected for that
// thread: every effect started afterwards was muted.
TEST(OutputLoss, MusicResumedWhenADeviceCameBackLeavesTheEffectsTheirOwn) {
    ScratchDir dir("output-resume");
    const ChildRun run = runChildOnADeviceThatComesAndGoes("ResumeMusicWhenADeviceCameBack", dir);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DISABLED_OutputLossChild, ResumeMusicWhenADeviceCameBack) {
    const std::string out = childOutputFolder();
    ASSERT_FALSE(out.empty());
    CDAudioSession::sharedInstance()->reset();
    ScratchDir dir("output-resume-child");
    const std::string effect = writeEffect(dir, "hit.wav", 22050);
    const std::string song = writeSong(dir, "song.wav", 22050 * 30);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_NE(audio->playEffect(effect.c_str()), kCDSoundMuted);
    audio->playBackgroundMusic(song.c_str(), true);
    CDMusicPlayer* player = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.2; }));

    std::filesystem::remove_all(out);
    devices.loseAll();
    // Resumed now, the music finds the loss (if its thread has not yet) and no device.
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->pauseBackgroundMusic();

    // A device can be had again; the music, paused, does not look for one on its thread.
    // Once the music's next try is due (it tries twice a second), it is resumed and
    // takes the device here.
    std::filesystem::create_directories(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    const unsigned int played = audio->playEffect(effect.c_str());
    EXPECT_NE(played, kCDSoundMuted);
    EXPECT_EQ(engine->sourceState(played), kCDSourceStatePlaying);
    audio->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    EXPECT_TRUE(audiotest::waitFor([&] { return devices.musicOnANewDevice(); }));

    GameAudio::Platform::SimpleAudioEngine::end();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}


// A held source through losses one after another, each met by a caller's change made
// while the lost device was not yet replaced: one source let go, another given another
// sound, the effects muted and their volume changed, the audio session interrupted.
// The source keeps what it was given, and after the end of the engine it fails safely.
TEST(OutputLoss, AHeldSourceThroughManyLosses) {
    const ChildRun run = runChild("HeldSourceThroughManyLosses", {"ALSOFT_DRIVERS=null"});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DISABLED_OutputLossChild, HeldSourceThroughManyLosses) {
    CDAudioSession::sharedInstance()->reset();
    ScratchDir dir("output-loss-many");
    const std::string effect = writeEffect(dir, "hit.wav", 22050 * 2);
    const std::string other = writeEffect(dir, "other.wav", 22050);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_TRUE(engine->functioning());
    CDAudioManager* manager = platform->audioManager();
    audio->setEffectsVolume(0.5f);
    CDSoundSource* kept = platform->soundSourceForFile(effect);
    CDSoundSource* dropped = platform->soundSourceForFile(effect);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    kept->retain();
    dropped->retain();
    kept->setGain(0.4f);
    kept->setLooping(true);
    kept->setMute(true);
    const int otherId = platform->bufferManager()->bufferForFile(other, true);
    ASSERT_GE(otherId, 0);
    int soundId = kept->soundId();

    for (int loss = 0; loss < 5; ++loss) {
        SCOPED_TRACE(testing::Message() << "loss " << loss);
        void* const lostContext = engine->openALContext();
        devices.loseAll();
        switch (loss) {
            case 0: dropped->release(); break;
            case 1:
                kept->setSoundId(otherId);
                soundId = otherId;
                break;
            case 2:
                manager->setMute(true);
                audio->setEffectsVolume(0.25f);
                break;
            case 3:
                manager->setMute(false);
                // Without a context the source fails, and the manager, told so,
                // gives the engine its (lost) context back.
                manager->audioSessionInterrupted();
                EXPECT_FALSE(kept->play());
                EXPECT_NE(kept->lastError(), 0);
                manager->audioSessionResumed();
                break;
            default: break;
        }
        EXPECT_TRUE(audiotest::waitFor([&] {
            const bool played = kept->play();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return played;
        }));
        EXPECT_NE(engine->openALContext(), lostContext);
        EXPECT_TRUE(kept->isPlaying());
        EXPECT_EQ(kept->soundId(), soundId);
        EXPECT_TRUE(kept->looping());
        EXPECT_TRUE(kept->mute());
        EXPECT_FLOAT_EQ(kept->gain(), 0.4f);
        EXPECT_EQ(manager->mute(), loss == 2);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), loss < 2 ? 0.5f : 0.25f);
        EXPECT_TRUE(engine->validateBufferId(otherId));
        const unsigned int played = audio->playEffect(other.c_str());
        EXPECT_NE(played, kCDSoundMuted);
        EXPECT_NE(played, kCDNoSource);
        EXPECT_NE(played, kept->sourceId());
        EXPECT_TRUE(kept->stop());
    }

    // The engine goes with the facade; the source held past it fails as it should.
    GameAudio::Platform::SimpleAudioEngine::end();
    EXPECT_FALSE(kept->play());
    EXPECT_EQ(kept->lastError(), 0xA001);  // the library's AL_INVALID_NAME
    kept->setGain(0.9f);
    kept->release();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}

// Was: a held source whose effect was unloaded (which takes its sound off it) took the
// sound loaded since under the same id, another file's, at the next lost device: it
// had played nothing, and then played that other effect. It has no sound after a loss
// as before it, until it is given one.
TEST(OutputLoss, AHeldSourceWhoseSoundWasUnloadedGetsNoneAtALoss) {
    const ChildRun run = runChild("HeldSourceWhoseSoundWasUnloaded", {"ALSOFT_DRIVERS=null"});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DISABLED_OutputLossChild, HeldSourceWhoseSoundWasUnloaded) {
    CDAudioSession::sharedInstance()->reset();
    ScratchDir dir("output-loss-unloaded");
    const std::string effect = writeEffect(dir, "hit.wav", 22050 * 2);
    const std::string other = writeEffect(dir, "other.wav", 22050 * 2);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_TRUE(engine->functioning());
    CDSoundSource* held = platform->soundSourceForFile(effect);
    ASSERT_NE(held, nullptr);
    held->retain();
    audio->unloadEffect(effect.c_str());
    audio->preloadEffect(other.c_str());
    // The freed id goes to the next file loaded.
    ASSERT_EQ(platform->bufferManager()->bufferForFile(other, false), held->soundId());
    EXPECT_TRUE(held->play());
    EXPECT_FALSE(held->isPlaying());

    for (int loss = 0; loss < 2; ++loss) {
        SCOPED_TRACE(testing::Message() << "loss " << loss);
        void* const lostContext = engine->openALContext();
        devices.loseAll();
        EXPECT_TRUE(audiotest::waitFor([&] {
            held->play();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return engine->openALContext() != lostContext;
        }));
        EXPECT_TRUE(held->play());
        EXPECT_FALSE(held->isPlaying());
        EXPECT_TRUE(engine->validateBufferId(held->soundId()));
    }
    // Given its sound again, it plays it.
    held->setSoundId(held->soundId());
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    held->release();
    GameAudio::Platform::SimpleAudioEngine::end();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}

// The audio session interrupted while the device is lost and none can be opened: the
// effects and the music come back once the interruption ended and a device can be had.
TEST(OutputLoss, AnInterruptionWhileNoDeviceCanBeOpened) {
    ScratchDir dir("output-interrupted");
    const ChildRun run = runChildOnADeviceThatComesAndGoes("InterruptedWithoutADevice", dir);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DISABLED_OutputLossChild, InterruptedWithoutADevice) {
    const std::string out = childOutputFolder();
    ASSERT_FALSE(out.empty());
    CDAudioSession* session = CDAudioSession::sharedInstance();
    session->reset();
    ScratchDir dir("output-interrupted-child");
    const std::string effect = writeEffect(dir, "hit.wav", 22050);
    const std::string song = writeSong(dir, "song.wav", 22050 * 30);

    FakeDevices& devices = FakeDevices::instance();
    const auto [audio, platform, engine] = facadeWithFakeDevices();
    ASSERT_NE(audio->playEffect(effect.c_str()), kCDSoundMuted);
    CDSoundSource* held = platform->soundSourceForFile(effect);
    ASSERT_NE(held, nullptr);
    held->retain();
    audio->setEffectsVolume(0.5f);
    audio->playBackgroundMusic(song.c_str(), true);
    CDMusicPlayer* player = platform->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(audiotest::waitFor([&] { return player->currentTime() > 0.2; }));

    std::filesystem::remove_all(out);
    devices.loseAll();
    EXPECT_EQ(audio->playEffect(effect.c_str()), kCDSoundMuted);
    session->beginInterruption();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(held->play());
    session->endInterruption();
    session->beginInterruption();
    std::filesystem::create_directories(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    session->endInterruption();

    unsigned int played = kCDSoundMuted;
    EXPECT_TRUE(audiotest::waitFor([&] {
        played = audio->playEffect(effect.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return played != kCDSoundMuted;
    }));
    EXPECT_NE(played, kCDNoSource);
    EXPECT_EQ(engine->sourceState(played), kCDSourceStatePlaying);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    held->release();
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audiotest::waitFor([&] { return devices.musicOnANewDevice(); }));

    GameAudio::Platform::SimpleAudioEngine::end();
    CDSoundEngine::setOutputConnectedProbe(nullptr);
}

}  // namespace
