// CDPcmLoader.cpp: whole-file sample readers over the sound-file library.
//
// Sizes in a file's header are outside input (sample files come with game updates): they
// are checked against the file's real length and a hard cap before anything is allocated.
#include "CDPcmLoader.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "CDConfig.h"
#include "OggVorbisCheck.h"
#include "platform/CCFileUtils.h"

namespace {

// A file opened with the sound-file library; what is no regular file and an
// Ogg Vorbis file that is damaged or whose headers run past the bound are not
// handed to it (see OggVorbisCheck.h) and stay unopened, and one the library
// finds damaged once open is closed again, with its problem kept.
class SoundFile {
public:
    explicit SoundFile(const char* path) {
        if (!CDIsRegularSoundFile(path)) return;
        problem_ = CDOggVorbisHeaderProblem(path);
        if (problem_ != nullptr) return;
        file_ = sf_open(path, SFM_READ, &info_);
        if (file_ == nullptr) return;
        problem_ = CDOggVorbisLengthProblem(info_.format, info_.frames);
        if (problem_ != nullptr) {
            sf_close(file_);
            file_ = nullptr;
        }
    }
    ~SoundFile() {
        if (file_ != nullptr) sf_close(file_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }
    // Why the file was not opened or was closed again, when that is known.
    const char* problem() const { return problem_; }

private:
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    const char* problem_ = nullptr;
};

bool plausibleHeader(const SF_INFO& info) {
    return info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 &&
           info.samplerate <= kCDMaxSampleRate && info.frames > 0;
}

std::int64_t fileLength(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Frames decoded before the buffer of a converted file first grows (a second of
// stereo at 44.1 kHz).
constexpr sf_count_t kFirstReadFrames = 1 << 16;

static_assert(kCDMaxPcmBytes == 64u * 1024u * 1024u, "the refusal names the cap");

// The bytes a frame of the file takes in the buffer the loader for path would
// make (see CDLoadPcmForOpenAL); 0 when that loader refuses the kind of data.
std::int64_t bufferFrameBytes(const char* path, const SF_INFO& info) {
    if (!CDPcmPathSelectsAudioFileReader(path)) return 2 * static_cast<std::int64_t>(info.channels);
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: return 2 * static_cast<std::int64_t>(info.channels);
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8: return info.channels;
        default: return 0;
    }
}

int formatFor(int channels, int bits) {
    if (bits == 8) return channels == 2 ? kCDFormatStereo8 : kCDFormatMono8;
    return channels == 2 ? kCDFormatStereo16 : kCDFormatMono16;
}

}  // namespace

bool CDPcmPathSelectsAudioFileReader(const char* path) {
    if (path == nullptr) return false;
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return true;
    return strcasecmp(dot + 1, "wav") == 0;
}

void* CDLoadPcmFromAudioFile(const char* path, int* outDataSize, int* outFormat, int* outSampleRate) {
    if (path == nullptr) return nullptr;
    SoundFile file(path);
    if (file.get() == nullptr) return nullptr;
    const SF_INFO& info = file.info();
    if (!plausibleHeader(info)) return nullptr;

    int bits = 0;
    bool signed8 = false;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: bits = 16; break;
        case SF_FORMAT_PCM_U8: bits = 8; break;
        case SF_FORMAT_PCM_S8: bits = 8; signed8 = true; break;
        default: return nullptr;  // compressed, float, 24 or 32 bits
    }
    // The data is handed on as stored, so it must be little-endian already.
    if (bits == 16 && sf_command(file.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE) {
        return nullptr;
    }

    const std::int64_t frameBytes = static_cast<std::int64_t>(info.channels) * (bits / 8);
    const std::int64_t declared = static_cast<std::int64_t>(info.frames) * frameBytes;
    const std::int64_t length = fileLength(path);
    if (declared <= 0 || declared > static_cast<std::int64_t>(kCDMaxPcmBytes) || length < 0 ||
        declared > length) {
        return nullptr;
    }
    void* data = std::calloc(1, static_cast<std::size_t>(declared));
    if (data == nullptr) return nullptr;
    const sf_count_t read = sf_read_raw(file.get(), data, declared);
    if (read <= 0) {
        std::free(data);
        return nullptr;
    }
    // The buffer format for 8 bits is unsigned; signed 8-bit files are shifted to it.
    if (signed8) {
        auto* bytes = static_cast<unsigned char*>(data);
        for (sf_count_t i = 0; i < read; ++i) bytes[i] ^= 0x80;
    }
    *outDataSize = static_cast<int>(read);
    *outFormat = formatFor(info.channels, bits);
    *outSampleRate = info.samplerate;
    return data;
}

void* CDLoadPcmFromExtAudioFile(const char* path, int* outDataSize, int* outFormat, int* outSampleRate) {
    if (path == nullptr) return nullptr;
    SoundFile file(path);
    if (file.get() == nullptr) return nullptr;
    const SF_INFO& info = file.info();
    if (!plausibleHeader(info)) return nullptr;

    const std::int64_t frameBytes = 2 * static_cast<std::int64_t>(info.channels);
    if (info.frames > static_cast<sf_count_t>(kCDMaxPcmBytes) / frameBytes) return nullptr;
    // The frame count of a compressed file comes from its stream header (or its last
    // page) and can claim far more than the file holds: the buffer grows with what is
    // decoded, never past that count, and the size given is what was read.
    sf_count_t capacity = std::min<sf_count_t>(info.frames, kFirstReadFrames);
    auto* samples = static_cast<short*>(std::malloc(static_cast<std::size_t>(capacity * frameBytes)));
    if (samples == nullptr) return nullptr;
    sf_count_t read = 0;
    for (;;) {
        if (read == capacity) {
            if (capacity == info.frames) break;
            const sf_count_t grown = std::min<sf_count_t>(info.frames, capacity * 2);
            void* larger = std::realloc(samples, static_cast<std::size_t>(grown * frameBytes));
            if (larger == nullptr) {
                std::free(samples);
                return nullptr;
            }
            samples = static_cast<short*>(larger);
            capacity = grown;
        }
        const sf_count_t got = sf_readf_short(file.get(), samples + read * info.channels, capacity - read);
        if (got <= 0) break;
        read += got;
    }
    if (read <= 0) {
        std::free(samples);
        return nullptr;
    }
    *outDataSize = static_cast<int>(read * frameBytes);
    *outFormat = formatFor(info.channels, 16);
    *outSampleRate = info.samplerate;
    return samples;
}

void* CDLoadPcmForOpenAL(const char* path, int* outDataSize, int* outFormat, int* outSampleRate) {
    if (CDPcmPathSelectsAudioFileReader(path)) {
        return CDLoadPcmFromAudioFile(path, outDataSize, outFormat, outSampleRate);
    }
    return CDLoadPcmFromExtAudioFile(path, outDataSize, outFormat, outSampleRate);
}

const char* CDSoundFileProblem(const char* path) {
    // What is there instead of a file is named in the file utilities' line.
    if (path == nullptr || !CCFileUtils::isRegularFile(path)) return "not found";
    SoundFile file(path);
    if (file.problem() != nullptr) return file.problem();
    if (file.get() == nullptr) return "not a sound file";
    const SF_INFO& info = file.info();
    if (info.frames == 0) return "no samples";
    // A file of a kind the engine plays, longer than an effect may be (music
    // streams such a file).
    const std::int64_t frameBytes = bufferFrameBytes(path, info);
    if (plausibleHeader(info) && frameBytes > 0 &&
        info.frames > static_cast<sf_count_t>(kCDMaxPcmBytes) / frameBytes)
        return "more than 64 MiB of samples";
    return "unsupported format";
}

const char* CDPcmLoadFailure(const char* path) {
    int size = 0;
    int format = 0;
    int rate = 0;
    void* data = CDLoadPcmForOpenAL(path, &size, &format, &rate);
    if (data != nullptr) {
        std::free(data);
        return nullptr;
    }
    return CDSoundFileProblem(path);
}
