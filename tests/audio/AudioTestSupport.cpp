// AudioTestSupport.cpp: sound files written by the tests, a scratch folder, and the pool.
#include "AudioTestSupport.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/CCAutoreleasePool.h"

namespace audiotest {

namespace {

// Tests run outside CTest too; without a sound card the default backend would fail to
// open, so ask for the silent one unless the caller chose.
const bool kSilentBackend = [] {
    // The last argument, 0, keeps a value already set in the environment. This runs while the
    // file's globals are initialised, and the returned true only gives the constant a value.
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// Lowest byte first: 0x1234 in 2 bytes becomes 34 12. Bits above the requested width are dropped.
void putLE(std::vector<unsigned char>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Highest of the requested bytes first: 0x1234 in 2 bytes becomes 12 34.
void putBE(std::vector<unsigned char>& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Copies exactly four characters without the terminator, so shorter names are padded, as in "fmt
// ".
void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void putBEDouble(std::vector<unsigned char>& out, double d) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof d);
    // Copies the bit pattern rather than converting the value; putBE then orders the bytes by
    // shifting, whatever the host's byte order.
    std::memcpy(&bits, &d, sizeof d);
    putBE(out, bits, 8);
}

// The 80-bit extended float of an AIFF sample rate (positive integers only).
void putExtended(std::vector<unsigned char>& out, unsigned rate) {
    // 16383 is the exponent bias, and 63 is the power of two that the mantissa's top bit stands
    // for before any shift.
    int exponent = 16383 + 63;
    std::uint64_t mantissa = rate;
    // The format stores its leading 1 explicitly, so the rate is shifted until bit 63 is set.
    // 44100 (0xAC44) takes 48 shifts, giving exponent 16398 and mantissa 0xAC44000000000000. A
    // rate of 0 has no bit to bring up and would never leave the loop.
    while ((mantissa & (1ULL << 63)) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    putBE(out, static_cast<std::uint64_t>(exponent), 2);
    putBE(out, mantissa, 8);
}

}  // namespace

// Samples are interleaved, with the same value in each channel of a frame. The amplitude is in
// sample units and must stay within 32767 to fit the cast. The first frame is always 0, since the
// sine starts there.
std::vector<std::int16_t> sineTone(int frames, int channels, int sampleRate, double hertz, double amplitude) {
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hertz * i / sampleRate);
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
    return samples;
}

// Puts a 44-byte header before the data. A declaredDataSize of 0 or more replaces the real length
// in both size fields while the data is still written whole, so a test can make a header that
// disagrees with its contents.
std::vector<unsigned char> wavBytes(const WavSpec& spec, const std::vector<unsigned char>& data) {
    // Chooses the byte order of the header's numbers only; the data must already be in the
    // matching order, as wavFile arranges.
    auto put = spec.bigEndianRiff ? putBE : putLE;
    std::vector<unsigned char> out;
    const int blockAlign = spec.channels * spec.bitsPerSample / 8;
    const std::uint64_t dataSize =
        spec.declaredDataSize >= 0 ? static_cast<std::uint64_t>(spec.declaredDataSize) : data.size();
    putTag(out, spec.bigEndianRiff ? "RIFX" : "RIFF");
    // The 36 bytes are "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's own header (8).
    put(out, 36 + dataSize, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put(out, 16, 4);
    put(out, static_cast<std::uint64_t>(spec.formatTag), 2);
    put(out, static_cast<std::uint64_t>(spec.channels), 2);
    put(out, static_cast<std::uint64_t>(spec.sampleRate), 4);
    // Bytes per second: 44100 Hz in 16-bit stereo has 4-byte frames, so 176400.
    put(out, static_cast<std::uint64_t>(spec.sampleRate) * static_cast<std::uint64_t>(blockAlign), 4);
    put(out, static_cast<std::uint64_t>(blockAlign), 2);
    put(out, static_cast<std::uint64_t>(spec.bitsPerSample), 2);
    putTag(out, "data");
    put(out, dataSize, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<unsigned char> wavFile(const WavSpec& spec) {
    std::vector<unsigned char> data;
    if (spec.bitsPerSample == 16) {
        for (std::int16_t s : sineTone(spec.frames, spec.channels, spec.sampleRate, 440.0, 12000.0)) {
            if (spec.bigEndianRiff) {
                putBE(data, static_cast<std::uint16_t>(s), 2);
            } else {
                putLE(data, static_cast<std::uint16_t>(s), 2);
            }
        }
    } else {
        const int bytes = spec.bitsPerSample / 8;
        // Other sample sizes get a byte ramp that wraps after 255 instead of a tone, so its bytes
        // are the same for either byte order.
        for (int i = 0; i < spec.frames * spec.channels * bytes; ++i) data.push_back(static_cast<unsigned char>(i));
    }
    return wavBytes(spec, data);
}

std::vector<unsigned char> cafFile(int channels, int sampleRate, int bitsPerSample, int frames) {
    std::vector<unsigned char> out;
    putTag(out, "caff");
    putBE(out, 1, 2);
    putBE(out, 0, 2);
    putTag(out, "desc");
    // Size of the description that follows: an 8-byte rate and six 4-byte fields.
    putBE(out, 32, 8);
    putBEDouble(out, sampleRate);
    putTag(out, "lpcm");
    putBE(out, 0, 4);  // big-endian integers
    const int bytes = bitsPerSample / 8;
    putBE(out, static_cast<std::uint64_t>(bytes * channels), 4);
    // One frame per packet, which is why the packet size above is one frame's bytes.
    putBE(out, 1, 4);
    putBE(out, static_cast<std::uint64_t>(channels), 4);
    putBE(out, static_cast<std::uint64_t>(bitsPerSample), 4);
    putTag(out, "data");
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * channels * bytes;
    // The chunk size also covers the 4-byte edit count written just before the samples.
    putBE(out, 4 + dataBytes, 8);
    putBE(out, 0, 4);
    const auto tone = sineTone(frames, channels, sampleRate, 440.0, 12000.0);
    for (std::int16_t s : tone) {
        if (bytes == 1) {
            // Scales 16 bits down to 8: a peak of 12000 becomes 46. The other branch writes two
            // bytes, so only depths of 8 and 16 agree with the sizes above.
            out.push_back(static_cast<unsigned char>(static_cast<std::int8_t>(s / 256)));
        } else {
            putBE(out, static_cast<std::uint16_t>(s), 2);
        }
    }
    return out;
}

// The body is built first because the FORM header in front of it needs its length.
std::vector<unsigned char> aiffFile(int channels, int sampleRate, int frames) {
    std::vector<unsigned char> body;
    putTag(body, "AIFF");
    putTag(body, "COMM");
    // 18 bytes: channels (2), frame count (4), bits per sample (2) and the extended rate (10).
    putBE(body, 18, 4);
    putBE(body, static_cast<std::uint64_t>(channels), 2);
    putBE(body, static_cast<std::uint64_t>(frames), 4);
    putBE(body, 16, 2);
    putExtended(body, static_cast<unsigned>(sampleRate));
    putTag(body, "SSND");
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * channels * 2;
    // The extra 8 bytes are the offset and block size, both written as 0 below.
    putBE(body, 8 + dataBytes, 4);
    putBE(body, 0, 4);
    putBE(body, 0, 4);
    for (std::int16_t s : sineTone(frames, channels, sampleRate, 440.0, 12000.0)) {
        putBE(body, static_cast<std::uint16_t>(s), 2);
    }
    std::vector<unsigned char> out;
    putTag(out, "FORM");
    putBE(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Returns no bytes both when TEST_FIXTURES_DIR is unset and when the file can't be opened.
std::vector<unsigned char> fixtureBytes(const std::string& name) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    if (fixtures == nullptr) return {};
    std::ifstream in(std::string(fixtures) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScratchDir::ScratchDir(const std::string& name) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    std::string root = base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path().string();
    // The process id keeps test runs going on at the same time apart. Within one process, a second
    // ScratchDir of the same name wipes the first one's files.
    path_ = root + "/audio-tests-" + std::to_string(getpid()) + "/" + name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The overload with an error code doesn't report failures by throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    const std::string p = file(name);
    // Lets a name contain subfolders, which are made as needed.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

void drainAutoreleasePool() {
    CCPoolManager* pools = CCPoolManager::sharedPoolManager();
    // Releases what the pool holds now, instead of waiting for a frame to end; objects that nobody
    // else retained are destroyed here.
    if (pools->getCurReleasePool() != nullptr) pools->getCurReleasePool()->clear();
}

}  // namespace audiotest
