// CDConfig.h: the audio library's constants, shared by the engine, the manager and the facade.
#ifndef AUDIO_CDCONFIG_H
#define AUDIO_CDCONFIG_H

#include <cstdint>

// Effect ids that report that nothing plays. Scripts compare against these numbers.
constexpr std::uint32_t kCDSoundMuted = 0x0FEEDBAB;
constexpr std::uint32_t kCDNoSource = 0x0FEEDFAC;

// Highest sample rate a sound or music file may declare; anything above is a
// broken header (buffers are sized from it).
constexpr int kCDMaxSampleRate = 384000;

// The engine never generates more sources than this.
constexpr int kCDSourceLimit = 32;

// Sample formats, numerically equal to the sound library's own format values.
constexpr int kCDFormatMono8 = 0x1100;
constexpr int kCDFormatMono16 = 0x1101;
constexpr int kCDFormatStereo8 = 0x1102;
constexpr int kCDFormatStereo16 = 0x1103;

// Source states, numerically equal to the sound library's.
constexpr int kCDSourceStateInitial = 0x1011;
constexpr int kCDSourceStatePlaying = 0x1012;
constexpr int kCDSourceStatePaused = 0x1013;
constexpr int kCDSourceStateStopped = 0x1014;

enum {
    kCDBufferEmpty = 0,
    kCDBufferLoaded = 1,
    kCDBufferFailed = 2,
};

// Notifications of the audio library; always posted with no object.
extern const char* const kCDN_AudioManagerInitialised;
extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

#endif  // AUDIO_CDCONFIG_H
