// SimpleAudioEngineTest.cpp: the audio facade as the game and its scripts use it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

#include <sys/stat.h>

#include "AudioTestSupport.h"
#include "CDAudioManager.h"
#include "CDAudioSession.h"
#include "CDBufferManager.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDPcmLoader.h"
#include "CDSoundEngine.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"
#include "platform/CCFileUtils.h"
#include "support/DamagedOggFile.h"
#include "support/PeakAllocation.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;
using GameAudio::SimpleAudioEngine;

class FacadeTest : public testing::Test {
protected:
    void SetUp() override {
        CDAudioSession::sharedInstance()->reset();
        WavSpec effect;
        effect.frames = 22050 * 2;  // long enough to still play while looked at
        effect_ = dir_.write("hit.wav", audiotest::wavFile(effect));
        WavSpec song;
        song.channels = 2;
        song.frames = 22050 * 3;
        music_ = dir_.write("song.wav", audiotest::wavFile(song));
        audio_ = SimpleAudioEngine::sharedEngine();
    }
    void TearDown() override {
        GameAudio::Platform::SimpleAudioEngine::end();
        CDAudioSession::sharedInstance()->reset();
    }
    CDSoundEngine* engine() const { return GameAudio::Platform::SimpleAudioEngine::sharedEngine()->soundEngine(); }

    ScratchDir dir_{"facade"};
    std::string effect_;
    std::string music_;
    SimpleAudioEngine* audio_ = nullptr;
};

TEST_F(FacadeTest, EffectsPlayOnTheSourcePoolInTurn) {
    EXPECT_EQ(audio_->playEffect(dir_.file("missing.wav").c_str()), 267312043u);
    EXPECT_EQ(audio_->playEffect(nullptr), kCDSoundMuted);

    std::vector<unsigned int> ids;
    for (int i = 0; i < kCDSourceLimit; ++i) ids.push_back(audio_->playEffect(effect_.c_str(), true));
    EXPECT_EQ(std::set<unsigned int>(ids.begin(), ids.end()).size(), 32u);
    EXPECT_EQ(ids.front() == kCDSoundMuted || ids.front() == kCDNoSource, false);
    // Loaded once: the file is no longer needed.
    std::filesystem::remove(effect_);
    EXPECT_EQ(audio_->playEffect(effect_.c_str()), ids[0]);  // the 33rd
    EXPECT_EQ(GameAudio::Platform::SimpleAudioEngine::sharedEngine()->bufferManager()->loadedBufferCount(), 1);

    audio_->pauseEffect(ids[1]);
    EXPECT_EQ(engine()->sourceState(ids[1]), kCDSourceStatePaused);
    audio_->resumeEffect(ids[1]);
    EXPECT_EQ(engine()->sourceState(ids[1]), kCDSourceStatePlaying);
    audio_->stopEffect(ids[1]);
    audio_->resumeEffect(ids[1]);
    EXPECT_EQ(engine()->sourceState(ids[1]), kCDSourceStateStopped);
    audio_->pauseAllEffects();
    EXPECT_EQ(engine()->sourceState(ids[2]), kCDSourceStatePaused);
    audio_->resumeAllEffects();
    EXPECT_EQ(engine()->sourceState(ids[2]), kCDSourceStatePlaying);
    audio_->stopAllEffects();
    EXPECT_EQ(engine()->sourceState(ids[2]), kCDSourceStateStopped);
    for (unsigned int stale : {kCDSoundMuted, kCDNoSource}) {
        audio_->stopEffect(stale);
        audio_->pauseEffect(stale);
        audio_->resumeEffect(stale);
    }
}

TEST_F(FacadeTest, PreloadAndUnloadEffects) {
    audio_->preloadEffect(effect_.c_str());
    auto* buffers = GameAudio::Platform::SimpleAudioEngine::sharedEngine()->bufferManager();
    EXPECT_EQ(buffers->bufferForFile(effect_, false), 0);
    audio_->unloadEffect(effect_.c_str());
    EXPECT_EQ(buffers->bufferForFile(effect_, false), -1);
    audio_->preloadEffect(dir_.file("missing.wav").c_str());
    audio_->unloadEffect(dir_.file("missing.wav").c_str());
    EXPECT_EQ(buffers->loadedBufferCount(), 0);
}

// A file that cannot be loaded is reported once, yet a script that makes up
// new names does not make the record of them grow without end.
TEST_F(FacadeTest, ReportedNamesAreKeptWithinABound) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    const std::string base = dir_.file("missing-sound-with-a-long-name-");
    audio_->preloadEffect((base + "warm.wav").c_str());
    testing::internal::CaptureStdout();
    const long long peak = peak_allocation::measure([&] {
        for (int i = 0; i < 9000; ++i) audio_->preloadEffect((base + std::to_string(i) + ".wav").c_str());
    });
    const std::string log = testing::internal::GetCapturedStdout();
    // About 512 KiB for names in /tmp; the names are as long as the private
    // folder makes them.
    const long long bound = peak_allocation::namesWorth(2800, (base + "9000.wav").size());
    EXPECT_LT(peak, bound) << "the names of failed loads pile up";
    EXPECT_NE(log.find(base + "0.wav"), std::string::npos) << log.substr(0, 300);
}

// A damaged effect is read once, not on every call: a scene that plays it every
// frame must not pay a decoder set-up (and the sound-file library's leak on a
// failed open) each time. Unloading the effect forgets the failure, so a file
// that a hot update replaced at the same path is read again.
TEST_F(FacadeTest, AnEffectThatFailedToLoadIsNotReadAgainUntilUnloaded) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    struct Case {
        const char* name;
        void (*call)(SimpleAudioEngine*, const char*);
    };
    const Case cases[] = {
        {"played.ogg", [](SimpleAudioEngine* audio, const char* path) { audio->playEffect(path); }},
        {"preloaded.ogg", [](SimpleAudioEngine* audio, const char* path) { audio->preloadEffect(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.write(c.name, damaged_ogg::vorbisFirstPageOnly());
        testing::internal::CaptureStdout();
        c.call(audio_, path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("cannot load " + path), std::string::npos) << log;
        const long long peak = peak_allocation::measure([&] {
            for (int i = 0; i < 300; ++i) c.call(audio_, path.c_str());
        });
        EXPECT_LT(peak, 64 * 1024) << "the damaged file is read on every call";
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);

        // Mended in place: still the failure until the effect is unloaded.
        dir_.write(c.name, audiotest::wavFile(WavSpec{}));
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);
        audio_->unloadEffect(path.c_str());
        const unsigned int id = audio_->playEffect(path.c_str());
        EXPECT_NE(id, kCDSoundMuted);
        EXPECT_NE(id, kCDNoSource);
    }
}

// An effect that failed to load for a reason that is not in its file plays
// once that reason is gone, without the scripts unloading it: a file a hot
// update has not delivered yet, and a file played while the session was
// interrupted (the output taken away). Both stayed refused for good.
TEST_F(FacadeTest, AnEffectRefusedForWantOfItsFileOrTheOutputPlaysOnceItIsThere) {
    struct Case {
        const char* name;
        void (*refuse)(const std::string& path);
        void (*mend)(const std::string& path);
    };
    const Case cases[] = {
        {"arrives.wav", [](const std::string&) {},
         [](const std::string& path) {
             std::ofstream out(path, std::ios::binary);
             const std::vector<unsigned char> bytes = audiotest::wavFile(WavSpec{});
             out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
         }},
        {"interrupted.wav",
         [](const std::string& path) {
             std::ofstream out(path, std::ios::binary);
             const std::vector<unsigned char> bytes = audiotest::wavFile(WavSpec{});
             out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
             CDAudioSession::sharedInstance()->beginInterruption();
         },
         [](const std::string&) { CDAudioSession::sharedInstance()->endInterruption(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        c.refuse(path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);
        testing::internal::GetCapturedStdout();
        c.mend(path);
        const unsigned int id = audio_->playEffect(path.c_str());
        EXPECT_NE(id, kCDSoundMuted);
        EXPECT_NE(id, kCDNoSource);
        EXPECT_EQ(engine()->sourceState(id), kCDSourceStatePlaying) << id;
    }
}

// A damaged Ogg Vorbis file loaded and unloaded again and again (an effect
// played or preloaded, music started and stopped) holds no more memory after
// many rounds than after one: the sound-file library, which leaks on a failed
// open of such a file, is never handed one. The log says what is wrong.
TEST_F(FacadeTest, DamagedOggVorbisFilesHoldNoMemoryOverLoadCycles) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    struct Cycle {
        const char* name;
        void (*run)(SimpleAudioEngine*, const char*);
    };
    const Cycle cycles[] = {
        {"played", [](SimpleAudioEngine* audio, const char* path) {
             audio->playEffect(path);
             audio->unloadEffect(path);
         }},
        {"preloaded", [](SimpleAudioEngine* audio, const char* path) {
             audio->preloadEffect(path);
             audio->unloadEffect(path);
         }},
        {"music", [](SimpleAudioEngine* audio, const char* path) {
             audio->playBackgroundMusic(path, true);
             audio->stopBackgroundMusic(true);
         }},
    };
    struct File {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const File files[] = {{"cut", damaged_ogg::vorbisFirstPageOnly()},
                          {"comments", damaged_ogg::vorbisBrokenComments()}};
    for (const File& file : files) {
        for (const Cycle& cycle : cycles) {
            SCOPED_TRACE(std::string(file.name) + " " + cycle.name);
            const std::string path = dir_.write(std::string(file.name) + "-" + cycle.name + ".ogg", file.bytes);
            testing::internal::CaptureStdout();
            cycle.run(audio_, path.c_str());
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find("cannot load " + path + " (damaged Ogg Vorbis data)"), std::string::npos) << log;
            const long long peak = peak_allocation::measure([&] {
                for (int i = 0; i < 200; ++i) cycle.run(audio_, path.c_str());
            });
            // Each open that leaked would hold about 5.8 KB more: 1.1 MB here.
            EXPECT_LT(peak, 512 * 1024) << "memory held grows with every load of the damaged file";
        }
    }
}

// Ogg Vorbis headers far past the bound (one long comment, millions of empty
// comments, an identification or set-up header that never ends) are refused
// as effect and as music once the check has read the bound, with a line naming
// the file: what a load holds stays within a few times the bound whatever the
// file's size. (Handed such a file, the sound-file library held about twelve
// times the headers' length and took minutes for 200 MiB; the check itself held
// a header that never ends whole.) The files are four times the bound, written
// page by page: the check stops at the bound, so a longer file would show no
// more and only take longer to write under the sanitizers.
TEST_F(FacadeTest, OggVorbisHeadersPastTheBoundAreRefusedHavingReadOnlyTheBound) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    damaged_ogg::VorbisFile tone;
    ASSERT_TRUE(tone.read(audiotest::fixtureBytes("audio/tone.ogg")));
    const std::uint64_t kHuge = 4 * static_cast<std::uint64_t>(kCDMaxOggVorbisHeaderBytes);
    auto le32 = [](std::uint64_t value) {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return bytes;
    };
    // A comment header up to its comments: the vendor "test" and the count.
    auto commentsOpening = [&](std::uint64_t count) {
        std::vector<unsigned char> bytes = {3, 'v', 'o', 'r', 'b', 'i', 's', 4, 0, 0, 0, 't', 'e', 's', 't'};
        const std::vector<unsigned char> counted = le32(count);
        bytes.insert(bytes.end(), counted.begin(), counted.end());
        return bytes;
    };
    // The set-up header and the tone's audio after a comment header.
    auto restOfTheTone = [&](damaged_ogg::PageWriter& out) {
        out.append({1});  // framing
        out.endPacket();
        out.append(tone.headers[2]);
        out.endPacket();
        for (std::size_t i = tone.audio; i < tone.pages.size(); ++i) out.write(tone.pages[i]);
    };
    struct Case {
        const char* name;
        std::function<void(damaged_ogg::PageWriter&)> write;
    };
    const Case cases[] = {
        {"one comment of 32 MiB",
         [&](damaged_ogg::PageWriter& out) {
             out.write(tone.pages[0]);
             out.append(commentsOpening(1));
             out.append(le32(kHuge));
             out.appendRepeated('x', kHuge);
             restOfTheTone(out);
         }},
        {"8 million empty comments",
         [&](damaged_ogg::PageWriter& out) {
             out.write(tone.pages[0]);
             out.append(commentsOpening(kHuge / 4));
             out.appendRepeated(0, kHuge);
             restOfTheTone(out);
         }},
        {"an identification header that never ends",
         [&](damaged_ogg::PageWriter& out) {
             out.append(tone.headers[0]);
             out.appendRepeated(0, kHuge);
         }},
        {"a set-up header that never ends",
         [&](damaged_ogg::PageWriter& out) {
             out.write(tone.pages[0]);
             out.append(tone.headers[1]);
             out.endPacket();
             out.append(tone.headers[2]);
             out.appendRepeated(0, kHuge);
         }},
    };
    struct Load {
        const char* name;
        void (*run)(SimpleAudioEngine*, const char*);
    };
    const Load loads[] = {
        {"effect", [](SimpleAudioEngine* audio, const char* path) { audio->preloadEffect(path); }},
        {"music",
         [](SimpleAudioEngine* audio, const char* path) {
             audio->playBackgroundMusic(path, true);
             EXPECT_FALSE(audio->isBackgroundMusicPlaying());
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string path = dir_.file("huge-headers-" + std::to_string(i) + ".ogg");
        {
            damaged_ogg::PageWriter out(path, tone.serial);
            cases[i].write(out);
            out.close();
            ASSERT_TRUE(out.good());
        }

        ASSERT_GT(std::filesystem::file_size(path), kHuge);
        for (const Load& load : loads) {
            SCOPED_TRACE(load.name);
            testing::internal::CaptureStdout();
            const auto start = std::chrono::steady_clock::now();
            const long long peak = peak_allocation::measure([&] { load.run(audio_, path.c_str()); });
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find("cannot load " + path + " (Ogg Vorbis headers over 8 MiB)"), std::string::npos)
                << log;
            EXPECT_LT(peak, 3 * kCDMaxOggVorbisHeaderBytes);
            EXPECT_LT(seconds, 120.0) << "guards a hang only";
        }
        std::filesystem::remove(path);
    }
}

// A whole Ogg Vorbis file (tests/fixtures/audio/tone.ogg: half a second of a
// 440 Hz tone, mono 8000 Hz, made with the Vorbis encoder library) plays as an
// effect and as music: the header check takes it. The same file cut off inside
// its header pages is refused as damaged.
TEST_F(FacadeTest, OggVorbisFilesPlayAndOnesCutInTheirHeadersAreRefused) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    ASSERT_NE(fixtures, nullptr);
    const std::string tone = std::string(fixtures) + "/audio/tone.ogg";
    const unsigned int id = audio_->playEffect(tone.c_str());
    EXPECT_NE(id, kCDSoundMuted);
    EXPECT_NE(id, kCDNoSource);
    audio_->playBackgroundMusic(tone.c_str(), true);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->stopBackgroundMusic(true);

    std::ifstream in(tone, std::ios::binary);
    const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 2640u);
    // The first page ends at 58 bytes, the second (comments and set-up) at 2640.
    for (std::size_t cut : {std::size_t{58}, std::size_t{1000}, std::size_t{2639}}) {
        SCOPED_TRACE(cut);
        const std::string path = dir_.write("cut-" + std::to_string(cut) + ".ogg",
                                            std::vector<unsigned char>(whole.begin(), whole.begin() + cut));
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("cannot load " + path + " (damaged Ogg Vorbis data)"), std::string::npos) << log;
    }
}

// A download cut short past the headers, in the audio pages: the sound library
// opens it without finding the stream's end. As an effect it was refused as of
// an "unsupported format"; as music it was taken and played silence (no line).
TEST_F(FacadeTest, OggVorbisFilesCutInTheirAudioAreRefusedAsDamaged) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    ASSERT_NE(fixtures, nullptr);
    std::ifstream in(std::string(fixtures) + "/audio/tone.ogg", std::ios::binary);
    const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(whole.size(), 2972u);
    // The headers end at 2640; one page of audio follows.
    for (std::size_t cut : {std::size_t{2700}, std::size_t{2971}}) {
        SCOPED_TRACE(cut);
        const std::vector<unsigned char> bytes(whole.begin(), whole.begin() + cut);
        const std::string effect = dir_.write("effect-" + std::to_string(cut) + ".ogg", bytes);
        const std::string music = dir_.write("music-" + std::to_string(cut) + ".ogg", bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_->playEffect(effect.c_str()), kCDSoundMuted);
        audio_->playBackgroundMusic(music.c_str(), false);
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
        const std::string log = testing::internal::GetCapturedStdout();
        for (const std::string& path : {effect, music})
            EXPECT_NE(log.find("cannot load " + path + " (damaged Ogg Vorbis data)"), std::string::npos) << log;
    }
}

// A pipe or a folder under a sound's name (an update that went wrong) is not
// opened: a pipe that no one writes to would block the load for ever. Effects
// and music alike are refused at once, and the log says so.
TEST_F(FacadeTest, PipesAndFoldersUnderSoundNamesAreRefusedWithoutWaiting) {
    const std::string pipe = dir_.file("pipe.ogg");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir_.file("folder.wav");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const std::string& path : {pipe, folder}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_->playEffect(path.c_str()), kCDSoundMuted);
        audio_->preloadEffect(path.c_str());
        audio_->playBackgroundMusic(path.c_str(), true);
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("cannot load " + path + " (not found)"), std::string::npos) << log;
    }
}

// A sound name with a line break in it (from a script or a resource file)
// stays on the line that says it cannot be loaded: the break shows as '?'.
TEST_F(FacadeTest, ASoundNameWithALineBreakStaysOnTheLineAboutIt) {
    const std::string name = dir_.file("missing\nEngine: forged.ogg");
    testing::internal::CaptureStdout();
    EXPECT_EQ(audio_->playEffect(name.c_str()), kCDSoundMuted);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("missing?Engine: forged.ogg (not found)"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nEngine: forged"), std::string::npos) << log;
}

// A sound file that holds no samples (a header and nothing after it) is
// refused, effect and music alike, and the line says so: effects were logged
// as of an "unsupported format", and music took the file and played nothing
// without a line.
TEST_F(FacadeTest, SoundFilesWithoutSamplesAreSaidToHaveNone) {
    WavSpec empty;
    empty.frames = 0;
    WavSpec emptyStereo8;
    emptyStereo8.frames = 0;
    emptyStereo8.channels = 2;
    emptyStereo8.bitsPerSample = 8;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty.wav", audiotest::wavFile(empty)},
        {"empty-stereo8.WAV", audiotest::wavFile(emptyStereo8)},
        {"empty.caf", audiotest::cafFile(1, 8000, 16, 0)},
        {"empty.aiff", audiotest::aiffFile(2, 8000, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string effect = dir_.write(std::string("effect-") + c.name, c.bytes);
        const std::string music = dir_.write(std::string("music-") + c.name, c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_->playEffect(effect.c_str()), kCDSoundMuted);
        audio_->playBackgroundMusic(music.c_str(), true);
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
        EXPECT_EQ(GameAudio::Platform::SimpleAudioEngine::sharedEngine()->audioManager()->backgroundMusic()
                      ->audioSourcePlayer(),
                  nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        for (const std::string& path : {effect, music})
            EXPECT_NE(log.find("cannot load " + path + " (no samples)"), std::string::npos) << log;
    }
}

// The engine holds at most CDSoundEngine::kMaxSoundId effects at once. One
// more was refused without a line, and was then refused for good (as a file
// that failed to load is) even once the scripts had unloaded others; it is
// said, and it loads once there is room.
TEST_F(FacadeTest, AnEffectPastTheMostLoadedAtOnceIsSaidAndLoadsOnceThereIsRoom) {
    WavSpec oneFrame;
    oneFrame.frames = 1;
    const std::string tick = dir_.write("tick.wav", audiotest::wavFile(oneFrame));
    // Names enough for one more effect than fit: 257 names of this folder times
    // 256 names of the file.
    for (int i = 0; i <= 256; ++i)
        std::filesystem::create_directory_symlink(dir_.path(), dir_.file("d" + std::to_string(i)));
    for (int i = 0; i < 256; ++i) std::filesystem::create_symlink(tick, dir_.file("f" + std::to_string(i) + ".wav"));
    auto name = [&](int i) { return dir_.file("d" + std::to_string(i / 256) + "/f" + std::to_string(i % 256) + ".wav"); };
    for (int i = 0; i < CDSoundEngine::kMaxSoundId; ++i) audio_->preloadEffect(name(i).c_str());
    auto* buffers = GameAudio::Platform::SimpleAudioEngine::sharedEngine()->bufferManager();
    ASSERT_EQ(buffers->loadedBufferCount(), CDSoundEngine::kMaxSoundId);

    const std::string last = name(CDSoundEngine::kMaxSoundId);
    testing::internal::CaptureStdout();
    EXPECT_EQ(audio_->playEffect(last.c_str()), kCDSoundMuted);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("cannot load " + last + " (65536 effects are loaded; unload one first)"), std::string::npos)
        << log;

    audio_->unloadEffect(name(7).c_str());
    const unsigned int id = audio_->playEffect(last.c_str());
    EXPECT_NE(id, kCDSoundMuted);
    EXPECT_NE(id, kCDNoSource);
    EXPECT_EQ(buffers->loadedBufferCount(), CDSoundEngine::kMaxSoundId);
}

TEST_F(FacadeTest, NamesResolveThroughTheSearchPaths) {
    const std::string previousRoot = CCFileUtils::getResourceRoot();
    CCFileUtils::setResourceRoot(dir_.path());
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    const unsigned int id = audio_->playEffect("hit.wav");
    EXPECT_NE(id, kCDSoundMuted);
    EXPECT_NE(id, kCDNoSource);
    audio_->playBackgroundMusic("song.wav");
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->stopBackgroundMusic();
    CCFileUtils::setResourceRoot(previousRoot);
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

// "./hit.wav" and "dir//hit.wav" name the file loaded as "hit.wav": they were
// loaded again as other effects, and unloading under one of them left the
// effect loaded under the other in memory.
TEST_F(FacadeTest, AnEffectIsKnownByAnySpellingOfItsName) {
    const std::string previousRoot = CCFileUtils::getResourceRoot();
    CCFileUtils::setResourceRoot(dir_.path());
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    auto* buffers = GameAudio::Platform::SimpleAudioEngine::sharedEngine()->bufferManager();
    for (const std::string& name : {std::string("./hit.wav"), dir_.path() + "//hit.wav", dir_.path() + "/./hit.wav",
                                    dir_.path() + "/././/hit.wav"}) {
        SCOPED_TRACE(name);
        audio_->preloadEffect("hit.wav");
        const int id = buffers->bufferForFile(effect_, false);
        ASSERT_NE(id, -1);
        audio_->preloadEffect(name.c_str());
        EXPECT_EQ(buffers->bufferForFile(effect_, false), id);
        audio_->unloadEffect(name.c_str());
        EXPECT_EQ(buffers->bufferForFile(effect_, false), -1);
    }
    CCFileUtils::setResourceRoot(previousRoot);
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

TEST_F(FacadeTest, VolumesAreClampedToTheUnitRange) {
    struct Case {
        float given;
        float stored;
    };
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 1.0f}, {0.25f, 0.25f},
                          {std::numeric_limits<float>::infinity(), 1.0f}, {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio_->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), c.stored);
        audio_->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), c.stored);
    }
}

TEST_F(FacadeTest, BackgroundMusicAndTheApplicationGoingAway) {
    EXPECT_TRUE(audio_->willPlayBackgroundMusic());
    audio_->playBackgroundMusic(music_.c_str());  // once
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    // What the application delegate does around a stay in the background.
    audio_->pauseBackgroundMusic();
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    audio_->resumeBackgroundMusic();
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());

    for (bool releaseData : {true, false}) {
        SCOPED_TRACE(releaseData);
        audio_->playBackgroundMusic(music_.c_str(), true);
        audio_->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
        // Stopped by the scripts: the delegate's pair does not bring it back.
        audio_->pauseBackgroundMusic();
        audio_->resumeBackgroundMusic();
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    }
    audio_->playBackgroundMusic(music_.c_str(), true);
    audio_->rewindBackgroundMusic();
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->stopBackgroundMusic();

    audio_->playBackgroundMusic(dir_.file("missing.ogg").c_str(), true);
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    audio_->pauseBackgroundMusic();
    audio_->resumeBackgroundMusic();
    audio_->rewindBackgroundMusic();
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

TEST_F(FacadeTest, TypeIdIsFixed) {
    EXPECT_EQ(audio_->getClassTypeInfo(), 0xAAAD0BEAu);
    EXPECT_EQ(SimpleAudioEngine::sharedEngine()->getClassTypeInfo(), audio_->getClassTypeInfo());
    EXPECT_EQ(SimpleAudioEngine::sharedEngine(), audio_);
}

TEST_F(FacadeTest, MuteAndEnableOfThePlatformEngine) {
    auto* platform = GameAudio::Platform::SimpleAudioEngine::sharedEngine();
    platform->setMute(true);
    EXPECT_TRUE(platform->audioManager()->mute());
    audio_->playBackgroundMusic(music_.c_str());
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    platform->setMute(false);
    platform->setEnabled(false);
    EXPECT_EQ(audio_->playEffect(effect_.c_str()), kCDSoundMuted);
    platform->setEnabled(true);
    EXPECT_NE(audio_->playEffect(effect_.c_str()), kCDSoundMuted);

    CDSoundSource* source = platform->soundSourceForFile(effect_);
    EXPECT_NE(source, nullptr);
    EXPECT_EQ(platform->soundSourceForFile(dir_.file("missing.wav")), nullptr);
    audiotest::drainAutoreleasePool();
}

}  // namespace
