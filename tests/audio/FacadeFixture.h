// FacadeFixture.h: tests of the game's audio facade, each on a facade started afresh,
// with a scratch folder for the tone files they write.
#ifndef TESTS_AUDIO_FACADEFIXTURE_H
#define TESTS_AUDIO_FACADEFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "CDAudioSession.h"
#include "CDSoundEngine.h"
#include "PlatformAudioEngine.h"
#include "SimpleAudioEngine.h"

namespace audiotest {

// A WAV file's bytes: a tone of `seconds` at the default rate, mono or stereo.
inline std::vector<unsigned char> tone(double seconds, int channels = 1) {
    WavSpec spec;
    spec.channels = channels;
    spec.frames = static_cast<int>(spec.sampleRate * seconds);
    return wavFile(spec);
}

class FacadeFixture : public testing::Test {
protected:
    explicit FacadeFixture(const char* scratch) : dir_(scratch) {}
    void SetUp() override {
        CDAudioSession::sharedInstance()->reset();
        audio_ = GameAudio::SimpleAudioEngine::sharedEngine();
    }
    void TearDown() override {
        GameAudio::Platform::SimpleAudioEngine::end();
        CDAudioSession::sharedInstance()->reset();
    }
    static GameAudio::Platform::SimpleAudioEngine* platform() {
        return GameAudio::Platform::SimpleAudioEngine::sharedEngine();
    }
    static CDSoundEngine* engine() { return platform()->soundEngine(); }

    ScratchDir dir_;
    GameAudio::SimpleAudioEngine* audio_ = nullptr;
};

}  // namespace audiotest

#endif  // TESTS_AUDIO_FACADEFIXTURE_H
