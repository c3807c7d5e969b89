// AudioTestSupport.h: sound files written by the tests, a scratch folder, and the pool.
#ifndef TESTS_AUDIO_AUDIOTESTSUPPORT_H
#define TESTS_AUDIO_AUDIOTESTSUPPORT_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace audiotest {

// A RIFF/WAVE file with every header field under the test's control.
struct WavSpec {
    int channels = 1;
    int sampleRate = 22050;
    int bitsPerSample = 16;
    int formatTag = 1;  // 1: linear PCM
    int frames = 2205;
    // Overrides the data chunk's declared size when not negative.
    std::int64_t declaredDataSize = -1;
    bool bigEndianRiff = false;  // "RIFX"
};

// The samples of a sine tone, 16-bit.
std::vector<std::int16_t> sineTone(int frames, int channels, int sampleRate, double hertz, double amplitude);

std::vector<unsigned char> wavBytes(const WavSpec& spec, const std::vector<unsigned char>& data);
// Silence-free content: a tone (16-bit) or a ramp (8-bit).
std::vector<unsigned char> wavFile(const WavSpec& spec);

// A folder under the test runtime that is emptied for each test.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const;

private:
    std::string path_;
};

// A Core Audio Format file of big-endian linear PCM (8-bit signed or 16-bit).
std::vector<unsigned char> cafFile(int channels, int sampleRate, int bitsPerSample, int frames);
// An AIFF file (big-endian 16-bit PCM).
std::vector<unsigned char> aiffFile(int channels, int sampleRate, int frames);

// The bytes of a file under tests/fixtures/ (empty when it cannot be read).
std::vector<unsigned char> fixtureBytes(const std::string& name);

void drainAutoreleasePool();

// How long waitFor waits by default. The audio threads play in real time and a
// sanitized process on a busy machine may lag by seconds: the limit only guards
// something that never happens.
constexpr double kPatienceSeconds = 60.0;

// Waits until `done` holds or the time is up; true when it held.
template <typename Pred>
bool waitFor(Pred done, double seconds = kPatienceSeconds);

// What the PCM loader gives back; the samples are freed with it.
struct Pcm {
    void* data = nullptr;
    int size = -7;
    int format = -7;
    int rate = -7;
    ~Pcm() { std::free(data); }
};

}  // namespace audiotest

#include "AudioTestSupport.inl"

#endif  // TESTS_AUDIO_AUDIOTESTSUPPORT_H
