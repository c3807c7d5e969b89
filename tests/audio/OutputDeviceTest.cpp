// OutputDeviceTest.cpp: what reaches the output device, recorded by the library's wave
// writer, and a machine without any output device.
//
// The sound library reads its configuration once per process, so each case runs this
// executable again with its own environment (the DISABLED_ tests are those children).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "AudioTestSupport.h"
#include "CDAudioSession.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"
#include "support/ChildProcess.h"

namespace {

using audiotest::ScratchDir;

constexpr int kRate = 44100;

// The 16-bit samples of a RIFF/WAVE file's data chunk.
std::vector<std::int16_t> readWaveSamples(const std::string& path, int* channels, int* rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(reinterpret_cast<const char*>(&bytes[at]), 4);
        std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            *channels = bytes[at + 10] | bytes[at + 11] << 8;
            *rate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(bytes.size() - at - 8));
            for (size_t i = 0; i + 1 < size; i += 2) {
                samples.push_back(static_cast<std::int16_t>(bytes[at + 8 + i] | bytes[at + 9 + i] << 8));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

struct Burst {
    size_t begin = 0;
    size_t length = 0;
};

// Stretches where the signal is clearly above the dither, joined across zero crossings.
std::vector<Burst> findBursts(const std::vector<std::int16_t>& s, int threshold) {
    std::vector<Burst> bursts;
    size_t quiet = 0;
    bool inBurst = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > threshold) {
            if (!inBurst) bursts.push_back({i, 0});
            inBurst = true;
            quiet = 0;
            bursts.back().length = i + 1 - bursts.back().begin;
        } else if (inBurst && ++quiet > 200) {
            inBurst = false;
        }
    }
    return bursts;
}

double frequencyOf(const std::vector<std::int16_t>& s, size_t begin, size_t length, int rate) {
    int crossings = 0;
    for (size_t i = begin + 1; i < begin + length; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
    }
    return crossings * static_cast<double>(rate) / static_cast<double>(length);
}

int peakOf(const std::vector<std::int16_t>& s, size_t begin, size_t length) {
    int peak = 0;
    for (size_t i = begin; i < begin + length; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

TEST(OutputDevice, KnownTonesReachTheOutputAtTheirPitchAndLevel) {
    ScratchDir dir("wave-output");
    const std::string recording = dir.file("out.wav");
    const std::string config = dir.file("alsoft.conf");
    std::ofstream(config) << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
                          << "\n[wave]\nfile = " << recording << "\n";
    ASSERT_EQ(runTestInChild("DISABLED_OutputDeviceChild.PlayTwoTones",
                       {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config}), 0);

    int channels = 0;
    int rate = 0;
    const std::vector<std::int16_t> samples = readWaveSamples(recording, &channels, &rate);
    ASSERT_EQ(channels, 1);
    ASSERT_EQ(rate, kRate);
    const std::vector<Burst> bursts = findBursts(samples, 500);
    ASSERT_EQ(bursts.size(), 2u) << "two tones with silence between them";
    struct Expect {
        double hertz;
        int peak;
    };
    // The first at full effects volume, the second at half.
    const Expect expected[] = {{440.0, 16000}, {880.0, 8000}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Burst& b = bursts[i];
        EXPECT_NEAR(static_cast<double>(b.length) / kRate, 0.5, 0.02);
        // Whole periods well inside the burst.
        const size_t from = b.begin + kRate / 20;
        const size_t length = kRate * 2 / 5;
        ASSERT_LE(from + length, b.begin + b.length);
        EXPECT_NEAR(frequencyOf(samples, from, length, kRate), expected[i].hertz, expected[i].hertz * 0.01);
        EXPECT_NEAR(peakOf(samples, from, length), expected[i].peak, expected[i].peak * 0.03);
    }
}

TEST(DISABLED_OutputDeviceChild, PlayTwoTones) {
    auto* engine = new CDSoundEngine();
    engine->init();
    ASSERT_TRUE(engine->functioning());
    const auto low = audiotest::sineTone(kRate / 2, 1, kRate, 440.0, 16000.0);
    const auto high = audiotest::sineTone(kRate / 2, 1, kRate, 880.0, 16000.0);
    ASSERT_TRUE(engine->loadBufferFromData(0, low.data(), kCDFormatMono16, static_cast<int>(low.size() * 2), kRate));
    ASSERT_TRUE(engine->loadBufferFromData(1, high.data(), kCDFormatMono16, static_cast<int>(high.size() * 2), kRate));
    // Each tone is played to its end before the next (the mixer stops a source
    // once it has mixed all of it, however late it runs on a busy machine), with
    // silence between them; closing the device completes the recording.
    auto playToTheEnd = [engine](int sound) {
        const std::uint32_t source = engine->playSound(sound, 0, 1.0f, 0.0f, 1.0f, false);
        ASSERT_NE(source, kCDNoSource);
        EXPECT_TRUE(audiotest::waitFor([&] { return engine->sourceState(source) == kCDSourceStateStopped; }));
    };
    playToTheEnd(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine->setMasterGain(0.5f);
    playToTheEnd(1);
    engine->release();
}

// Music changed from one piece to the next: both reach the output, the device
// staying open across the change. Every change of piece closed the music's
// device and opened it again (a stall of the caller each time, and a new
// stream for the output, which here began a new recording without the first
// piece).
TEST(OutputDevice, MusicChangedFromPieceToPieceKeepsItsOutput) {
    ScratchDir dir("wave-music");
    const std::string recording = dir.file("out.wav");
    const std::string config = dir.file("alsoft.conf");
    std::ofstream(config) << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
                          << "\n[wave]\nfile = " << recording << "\n";
    ASSERT_EQ(runTestInChild("DISABLED_OutputDeviceChild.PlayTwoPieces", {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config}), 0);
    int channels = 0;
    int rate = 0;
    const std::vector<std::int16_t> samples = readWaveSamples(recording, &channels, &rate);
    ASSERT_EQ(rate, kRate);
    const std::vector<Burst> bursts = findBursts(samples, 500);
    ASSERT_EQ(bursts.size(), 2u) << "both pieces, with silence between them";
    const double expected[] = {440.0, 880.0};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t from = bursts[i].begin + kRate / 20;
        const size_t length = kRate / 5;
        ASSERT_LE(from + length, bursts[i].begin + bursts[i].length);
        EXPECT_NEAR(frequencyOf(samples, from, length, kRate), expected[i], expected[i] * 0.02);
    }
}

TEST(DISABLED_OutputDeviceChild, PlayTwoPieces) {
    ScratchDir dir("pieces");
    auto piece = [&](const std::string& name, double hertz) {
        audiotest::WavSpec spec;
        spec.sampleRate = kRate;
        spec.frames = kRate * 2 / 5;
        std::vector<unsigned char> data;
        for (std::int16_t s : audiotest::sineTone(spec.frames, 1, kRate, hertz, 16000.0)) {
            data.push_back(static_cast<unsigned char>(s & 0xFF));
            data.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
        return dir.write(name, audiotest::wavBytes(spec, data));
    };
    const std::string low = piece("low.wav", 440.0);
    const std::string high = piece("high.wav", 880.0);
    auto* music = new CDLongAudioSource();
    music->init();
    for (const std::string& path : {low, high}) {
        music->load(path);
        ASSERT_NE(music->audioSourcePlayer(), nullptr);
        music->play();
        EXPECT_TRUE(audiotest::waitFor([&] { return !music->isPlaying(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    music->release();
}

TEST(OutputDevice, WithoutAnyDeviceTheGameCarriesOnSilently) {
    EXPECT_EQ(runTestInChild("DISABLED_OutputDeviceChild.NoDevice", {"ALSOFT_DRIVERS=no-such-driver"}), 0);
}

TEST(DISABLED_OutputDeviceChild, NoDevice) {
    ScratchDir dir("no-device");
    auto* engine = new CDSoundEngine();
    EXPECT_TRUE(engine->init());
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    const auto tone = audiotest::sineTone(100, 1, 8000, 440.0, 1000.0);
    EXPECT_FALSE(engine->loadBufferFromData(0, tone.data(), kCDFormatMono16, 200, 8000));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine->stopSound(1);
    engine->pauseSound(1);
    engine->resumeSound(1);
    engine->stopAllSounds();
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->release();

    auto* audio = GameAudio::SimpleAudioEngine::sharedEngine();
    const std::string effect = dir.write("hit.wav", audiotest::wavFile(audiotest::WavSpec{}));
    EXPECT_EQ(audio->playEffect(effect.c_str()), kCDSoundMuted);
    audio->stopEffect(kCDSoundMuted);
    audio->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.4f);

    // Music keeps its own time without output, and ends when its file would.
    audiotest::WavSpec song;
    song.frames = 22050 / 5;
    audio->playBackgroundMusic(dir.write("song.wav", audiotest::wavFile(song)).c_str());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    audio->playBackgroundMusic(dir.file("song.wav").c_str(), false);
    EXPECT_TRUE(audiotest::waitFor([&] { return !audio->isBackgroundMusicPlaying(); }));
    GameAudio::Platform::SimpleAudioEngine::end();
}

}  // namespace
